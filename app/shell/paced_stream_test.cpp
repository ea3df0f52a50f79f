#include "app/shell/paced_stream.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace shell {
namespace {

// Reads the whole stream 8 KiB at a time, as WebKit reads a scheme answer,
// on the default main context.
struct Reader {
  GInputStream* stream;
  std::vector<char> piece = std::vector<char>(8192);
  gsize total = 0;
  bool done = false;

  void next() {
    g_input_stream_read_async(
        stream, piece.data(), piece.size(), G_PRIORITY_DEFAULT, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          auto* self = static_cast<Reader*>(data);
          const gssize n = g_input_stream_read_finish(G_INPUT_STREAM(source), result, nullptr);
          if (n <= 0) {
            self->done = true;
            return;
          }
          self->total += static_cast<gsize>(n);
          self->next();
        },
        this);
  }
};

// A window that paints more slowly than its page animates: a frame is always
// due, at GTK's redraw priority, and each takes 20 ms.
gboolean slow_frame(gpointer) {
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return G_SOURCE_CONTINUE;
}

TEST(PacedStream, FinishesWhileFramesAreAlwaysDue) {
  constexpr gsize kSize = 3 << 20;
  GBytes* bytes = g_bytes_new_take(g_malloc0(kSize), kSize);
  GInputStream* stream = paced_stream_new(bytes);
  g_bytes_unref(bytes);
  const guint frames = g_idle_add_full(G_PRIORITY_HIGH_IDLE + 20, slow_frame, nullptr, nullptr);

  Reader reader{stream};
  reader.next();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!reader.done && std::chrono::steady_clock::now() < deadline) g_main_context_iteration(nullptr, TRUE);

  g_source_remove(frames);
  EXPECT_TRUE(reader.done) << "the stream starved behind the frames";
  EXPECT_EQ(reader.total, kSize);
  g_object_unref(stream);
}

}  // namespace
}  // namespace shell
