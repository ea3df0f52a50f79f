/*
 * Creates the log folder, builds one logger over a rotating file and standard output, and makes it
 * the default only once both sinks exist.
 */
#include "app/shell/logging.h"

#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include "app/platform/folders.h"

namespace shell {

engine::Status install_logging() {
  auto folder = platform::folders().logs();
  if (!folder) return folder.error();
  std::error_code ec;
  std::filesystem::create_directories(*folder, ec);
  if (ec) return engine::makeError("logging.unavailable", ec.message());
  // spdlog throws when the file cannot be opened; catching it here turns that into an ordinary
  // error status.
  try {
    auto file =
        std::make_shared<spdlog::sinks::rotating_file_sink_mt>((*folder / "tessa-line.log").string(), kLogFileBytes, 1);
    auto out = std::make_shared<spdlog::sinks::stdout_sink_mt>();
    auto logger = std::make_shared<spdlog::logger>("tessaline", spdlog::sinks_init_list{file, out});
    logger->set_level(spdlog::level::info);
    // Info lines may stay buffered; a warning or worse writes them out at once.
    logger->flush_on(spdlog::level::warn);
    spdlog::set_default_logger(logger);
  } catch (const spdlog::spdlog_ex& e) {
    return engine::makeError("logging.unavailable", e.what());
  }
  return engine::Ok{};
}

}  // namespace shell
