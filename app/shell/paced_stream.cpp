#include "app/shell/paced_stream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace shell {
namespace {

// At most this many bytes are handed to WebKit per window of this length
// (about one frame); reads beyond it wait for the next window, so the page's
// process gets time to draw between the pieces it receives.
constexpr gint64 kWindowMicroseconds = 16'000;
constexpr gsize kBytesPerWindow = 1 << 20;

struct PacedStream {
  GInputStream parent;
  GBytes* bytes;
  gsize offset;
  gint64 window_start;
  gsize window_bytes;
};

struct PacedStreamClass {
  GInputStreamClass parent_class;
};

G_DEFINE_TYPE(PacedStream, paced_stream, G_TYPE_INPUT_STREAM)

gssize paced_read(GInputStream* stream, void* buffer, gsize count, GCancellable*, GError**) {
  auto* self = reinterpret_cast<PacedStream*>(stream);
  gsize size = 0;
  const auto* data = static_cast<const std::uint8_t*>(g_bytes_get_data(self->bytes, &size));
  gsize n = std::min(count, size - self->offset);
  std::memcpy(buffer, data + self->offset, n);
  self->offset += n;
  return static_cast<gssize>(n);
}

// A read held back until the next window.
struct PendingRead {
  GTask* task;
  void* buffer;
  gsize count;
};

void complete(GTask* task, void* buffer, gsize count) {
  if (!g_task_return_error_if_cancelled(task)) {
    auto* stream = G_INPUT_STREAM(g_task_get_source_object(task));
    auto* self = reinterpret_cast<PacedStream*>(stream);
    self->window_bytes += count;
    g_task_return_int(task, paced_read(stream, buffer, count, nullptr, nullptr));
  }
  g_object_unref(task);
}

void paced_read_async(GInputStream* stream, void* buffer, gsize count, int, GCancellable* cancellable,
                      GAsyncReadyCallback callback, gpointer user_data) {
  auto* self = reinterpret_cast<PacedStream*>(stream);
  GTask* task = g_task_new(stream, cancellable, callback, user_data);
  // Completing within the call defers the callback to a source of the task's
  // priority; the window, not the priority, is what makes room for frames.
  g_task_set_priority(task, G_PRIORITY_DEFAULT);
  const gint64 now = g_get_monotonic_time();
  if (now - self->window_start >= kWindowMicroseconds) {
    self->window_start = now;
    self->window_bytes = 0;
  }
  if (self->window_bytes < kBytesPerWindow) {
    complete(task, buffer, count);
    return;
  }
  const gint64 wait_ms = std::max<gint64>(1, (self->window_start + kWindowMicroseconds - now + 999) / 1000);
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(wait_ms),
      [](gpointer data) -> gboolean {
        auto* read = static_cast<PendingRead*>(data);
        complete(read->task, read->buffer, read->count);
        delete read;
        return G_SOURCE_REMOVE;
      },
      new PendingRead{task, buffer, count}, nullptr);
}

gssize paced_read_finish(GInputStream*, GAsyncResult* result, GError** error) {
  return g_task_propagate_int(G_TASK(result), error);
}

gboolean paced_close(GInputStream*, GCancellable*, GError**) { return TRUE; }

void paced_finalize(GObject* object) {
  g_bytes_unref(reinterpret_cast<PacedStream*>(object)->bytes);
  G_OBJECT_CLASS(paced_stream_parent_class)->finalize(object);
}

void paced_stream_class_init(PacedStreamClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = paced_finalize;
  GInputStreamClass* input = G_INPUT_STREAM_CLASS(klass);
  input->read_fn = paced_read;
  input->read_async = paced_read_async;
  input->read_finish = paced_read_finish;
  input->close_fn = paced_close;
}

void paced_stream_init(PacedStream* self) {
  self->bytes = nullptr;
  self->offset = 0;
  self->window_start = 0;
  self->window_bytes = 0;
}

}  // namespace

GInputStream* paced_stream_new(GBytes* bytes) {
  auto* self = static_cast<PacedStream*>(g_object_new(paced_stream_get_type(), nullptr));
  self->bytes = g_bytes_ref(bytes);
  return G_INPUT_STREAM(self);
}

}  // namespace shell
