/*
 * Reports each transfer call to the sink and then returns a configured answer, which may be
 * changed while calls are running. The mutex covers the answers but not the sink, so the sink must
 * do its own locking if calls overlap. An incoming transfer is read to its end and hashed before
 * its answer is looked up.
 */
#include "lan-transfer/testing/recording_handler.h"

#include <openssl/evp.h>

#include <chrono>
#include <vector>

namespace lan_transfer::testing {

Result<std::string> RecordingHandler::answer(const std::string& text) {
  // "error:busy" becomes an Error with code "busy"; 6 is the length of the prefix.
  if (text.rfind("error:", 0) == 0) return Error{text.substr(6), "told to fail"};
  return text;
}

void RecordingHandler::set_answer(const std::string& which, std::string answer) {
  // A name other than "prior" or "receive" changes the status answer.
  std::lock_guard lock(mutex_);
  (which == "prior" ? answers_.prior : which == "receive" ? answers_.receive : answers_.status) = std::move(answer);
}

Result<std::string> RecordingHandler::prior(const Membership&, const IncomingInfo& info) {
  sink_("prior " + info.id + " " + std::to_string(info.size));
  std::lock_guard lock(mutex_);
  return answer(answers_.prior);
}

Result<std::string> RecordingHandler::receive(IncomingTransfer& transfer) {
  const auto started = std::chrono::steady_clock::now();
  auto ms = [&] {
    return std::to_string(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count());
  };
  EVP_MD_CTX* md = EVP_MD_CTX_new();
  EVP_DigestInit_ex(md, EVP_sha256(), nullptr);
  std::vector<std::uint8_t> buffer(1 << 16);
  std::uint64_t total = 0;
  for (;;) {
    auto n = transfer.reader.read(buffer);
    if (!n) {
      EVP_MD_CTX_free(md);
      sink_("receive " + transfer.info.id + " error " + n.error().code + " " + ms());
      // A failed read returns its own error, whatever answer is configured.
      return n.error();
    }
    if (*n == 0) break;
    EVP_DigestUpdate(md, buffer.data(), *n);
    total += *n;
  }
  unsigned char digest[32];
  EVP_DigestFinal_ex(md, digest, nullptr);
  EVP_MD_CTX_free(md);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char b : digest) hex += {kHex[b >> 4], kHex[b & 15]};
  sink_("receive " + transfer.info.id + " " + std::to_string(total) + " " + hex + " " + ms());
  // Locked only now, so set_answer is not held up during a long transfer and can still change its
  // outcome.
  std::lock_guard lock(mutex_);
  return answer(answers_.receive);
}

Result<std::string> RecordingHandler::status(const Membership&, const std::string& transfer_id) {
  sink_("status " + transfer_id);
  std::lock_guard lock(mutex_);
  return answer(answers_.status);
}

}  // namespace lan_transfer::testing
