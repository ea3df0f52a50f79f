/*
 * Encodes films by feeding RGBA pictures through a GStreamer pipeline into an unnamed temporary
 * file. A film is set up completely before it enters the registry under its recording's id; frames
 * then look it up there, while finishing or discarding takes it out. Finishing drains the
 * pipeline, reads the file back, passes it through the film store and answers the bytes. The
 * registry's mutex covers only the lookup, and each film's own mutex covers its work, so one film
 * waiting for its encoder does not hold up another.
 */
#include "app/film_encoder/film_encoder.h"

#include <fcntl.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include "app/film_files/film_files.h"
#include "app/platform/folders.h"

namespace film_encoder {
namespace {

namespace fs = std::filesystem;

// How long the encoder may take to drain and close the file once the last frame is in.
constexpr GstClockTime kEndTimeout = 15 * GST_SECOND;
// Frames the source holds before a new one waits: the encoder's pace sets the page's.
constexpr std::uint64_t kQueuedFrames = 4;

engine::Error error(const char* code, std::string detail = {}) { return engine::Error{code, std::move(detail)}; }

// Each encoder's settings for 8 Mbit/s, a key frame every two seconds and a
// speed that keeps a 1080 x 1080 film near real time. VP8 stays on one
// thread: with more it ran 30 times slower here.
struct Setting {
  const char* encoder;
  const char* property;
  const char* value;
};
// x264enc counts its bitrate in kbit/s and the VP encoders in bit/s, so 8000 and 8000000 are the
// same rate. At 30 frames a second, 60 frames are the two seconds between key frames.
constexpr Setting kSettings[] = {
    {"x264enc", "bitrate", "8000"},  // kbit/s
    {"x264enc", "speed-preset", "veryfast"},
    {"x264enc", "key-int-max", "60"},
    {"vp9enc", "target-bitrate", "8000000"},
    {"vp9enc", "deadline", "1"},
    {"vp9enc", "cpu-used", "8"},
    {"vp9enc", "row-mt", "true"},
    {"vp9enc", "threads", "4"},
    {"vp9enc", "keyframe-max-dist", "60"},
    {"vp8enc", "target-bitrate", "8000000"},
    {"vp8enc", "deadline", "1"},
    {"vp8enc", "cpu-used", "8"},
    {"vp8enc", "keyframe-max-dist", "60"},
};

bool gstreamer_ready() {
  // The static runs the initialisation once, even with several threads arriving together, and
  // remembers a failure: a later call does not try again.
  static const bool ready = gst_init_check(nullptr, nullptr, nullptr);
  return ready;
}

bool installed(const char* element) {
  // The factory found comes with a reference of its own, which has to be given back.
  GstElementFactory* factory = gst_element_factory_find(element);
  if (!factory) return false;
  gst_object_unref(factory);
  return true;
}

// The encoder names to try, shared by the whole process; an empty list stands for all of kCodecs
// in their order.
struct Preference {
  std::mutex mutex;
  std::vector<std::string> encoders;
};

Preference& preference() {
  static Preference chosen;
  return chosen;
}

// The first codec of the preference whose encoder and muxer are installed.
Result<const Codec*> choose_codec() {
  std::vector<std::string> encoders;
  {
    // The list is copied under the lock so that the element lookups below run without holding it.
    std::lock_guard lock(preference().mutex);
    encoders = preference().encoders;
  }
  if (encoders.empty()) {
    for (const Codec& codec : kCodecs) encoders.emplace_back(codec.encoder);
  }
  // These elements are needed whatever the codec, so a missing one is reported by name before any
  // encoder is considered.
  for (const char* element : {"appsrc", "videoconvert", "capsfilter", "fdsink"}) {
    if (!installed(element)) return error(kUnavailable, std::string("GStreamer has no ") + element);
  }
  std::string tried;
  for (const std::string& name : encoders) {
    const Codec* codec =
        std::find_if(std::begin(kCodecs), std::end(kCodecs), [&](const Codec& c) { return name == c.encoder; });
    // A name outside kCodecs is passed over even if GStreamer has such an element, since its muxer
    // and extension are unknown. The pointer answered leads into the constant table and stays
    // valid.
    if (codec != std::end(kCodecs) && installed(codec->encoder) && installed(codec->muxer)) return codec;
    tried += (tried.empty() ? "" : ", ") + name;
  }
  // With the default list and nothing installed, the detail reads "none of x264enc, vp9enc, vp8enc
  // is installed".
  return error(kUnavailable, "none of " + tried + " is installed");
}

// The text of an error message on the bus, taking it off the bus.
std::string error_text(GstMessage* message) {
  GError* err = nullptr;
  gchar* debug = nullptr;
  gst_message_parse_error(message, &err, &debug);
  // The text starts with the name of the element that failed. It has to be built before the
  // message is released, because the message holds the source.
  std::string text = std::string(GST_OBJECT_NAME(GST_MESSAGE_SRC(message))) + ": " + (err ? err->message : "?");
  if (err) g_error_free(err);
  g_free(debug);
  gst_message_unref(message);
  return text;
}

// One film being encoded: appsrc → videoconvert → I420 → encoder → muxer →
// a file without a name.
struct Encoding {
  std::mutex mutex;  // one frame at a time, and the end
  FrameShape shape;
  Film film;
  GstElement* pipeline = nullptr;
  GstElement* source = nullptr;
  GstBus* bus = nullptr;
  // A reference of the film's own, null until the first picture arrives and replaced by each new
  // picture.
  GstBuffer* last = nullptr;  // the picture a held frame shows again
  int fd = -1;
  std::uint64_t frames = 0;  // also the next frame number expected
  std::string failure;       // once set, the film can only be discarded

  // The pipeline is stopped first because its threads may still be writing to the file; the
  // descriptor is closed last. Members that were never set are skipped, so a film whose setup
  // broke off halfway can be destroyed too.
  ~Encoding() {
    stop();
    if (last) gst_buffer_unref(last);
    if (source) gst_object_unref(source);
    if (bus) gst_object_unref(bus);
    if (pipeline) gst_object_unref(pipeline);
    if (fd >= 0) ::close(fd);
  }
  // Also frees a frame waiting for room in the source.
  void stop() const {
    if (pipeline) gst_element_set_state(pipeline, GST_STATE_NULL);
  }
  // The first error the pipeline reported, if any.
  bool failed() {
    // Reading the error takes it off the bus, so the text is kept and answers later calls. Needs a
    // bus, and the film's mutex once the film is in the registry.
    if (failure.empty()) {
      if (GstMessage* message = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR)) failure = error_text(message);
    }
    return !failure.empty();
  }
};

// Expects shape and fd to be set. On an error the pipeline, source and bus made so far stay in the
// encoding, whose destructor releases them.
Status build_pipeline(Encoding& encoding, const Codec& codec) {
  encoding.pipeline = gst_pipeline_new("film");
  GstElement* convert = gst_element_factory_make("videoconvert", nullptr);
  GstElement* planar = gst_element_factory_make("capsfilter", nullptr);
  GstElement* encoder = gst_element_factory_make(codec.encoder, nullptr);
  GstElement* muxer = gst_element_factory_make(codec.muxer, nullptr);
  GstElement* sink = gst_element_factory_make("fdsink", nullptr);
  encoding.source = gst_element_factory_make("appsrc", nullptr);
  if (!encoding.pipeline || !convert || !planar || !encoder || !muxer || !sink || !encoding.source) {
    // These five are not in the pipeline yet, so nobody else would release them; the pipeline and
    // the source are left to the encoding's destructor.
    for (GstElement* element : {convert, planar, encoder, muxer, sink}) {
      if (element) gst_object_unref(element);
    }
    return error(kUnavailable, std::string("cannot make the elements for ") + codec.encoder);
  }
  // A new element's reference is floating, and the pipeline would claim it when the source is
  // added. Without a reference of our own, the destructor would give back the pipeline's.
  gst_object_ref_sink(encoding.source);  // ours, beside the reference the pipeline takes
  encoding.bus = gst_element_get_bus(encoding.pipeline);

  const auto w = static_cast<int>(encoding.shape.width);
  const auto h = static_cast<int>(encoding.shape.height);
  GstCaps* rgba = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "RGBA", "width", G_TYPE_INT, w, "height",
                                      G_TYPE_INT, h, "framerate", GST_TYPE_FRACTION, kFramesPerSecond, 1, nullptr);
  // Times are in nanoseconds because frame stamps each buffer itself. With block set, a push waits
  // while the queue is full: for 320 x 240 pictures of 307200 bytes the limit is 1228800 bytes,
  // four frames.
  g_object_set(encoding.source, "caps", rgba, "format", GST_FORMAT_TIME, "block", TRUE, "max-bytes",
               static_cast<guint64>(kQueuedFrames * encoding.shape.bytes()), nullptr);
  gst_caps_unref(rgba);
  // 4:2:0, which every player decodes (the encoders would keep RGB's full colour).
  GstCaps* i420 = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "I420", nullptr);
  g_object_set(planar, "caps", i420, nullptr);
  gst_caps_unref(i420);
  for (const Setting& setting : kSettings) {
    if (std::strcmp(setting.encoder, codec.encoder) != 0) continue;
    // Setting a property the element lacks would only raise a warning, so such a setting is left
    // out. The values are text, which GStreamer converts to the property's own type, be it a
    // number, a flag or a named preset.
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(encoder), setting.property)) {
      gst_util_set_object_arg(G_OBJECT(encoder), setting.property, setting.value);
    }
  }
  g_object_set(sink, "fd", encoding.fd, nullptr);

  // From here the pipeline owns the elements, so the error returns below release nothing
  // themselves.
  gst_bin_add_many(GST_BIN(encoding.pipeline), encoding.source, convert, planar, encoder, muxer, sink, nullptr);
  if (!gst_element_link_many(encoding.source, convert, planar, encoder, muxer, sink, nullptr)) {
    return error(kFailed, std::string("cannot link ") + codec.encoder + " to " + codec.muxer);
  }
  if (gst_element_set_state(encoding.pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    // Called for its side effect: it fetches the pipeline's message into failure for the detail
    // below. The text stays empty if no element reported one.
    encoding.failed();
    return error(kFailed, "the encoder does not start: " + encoding.failure);
  }
  return engine::Ok{};
}

// A file in the recordings' folder that is gone from the folder at once: the
// muxer seeks in it, and nothing stays behind whatever happens.
Result<int> unnamed_file() {
  auto cache = platform::folders().cache();
  if (!cache) return error(film_files::kCache, cache.error().detail);
  std::string path = (*cache / film_files::kFolder / ".encoding-XXXXXX").string();
  // The call writes the name it chose over the X characters, so it needs a writable string, and
  // unlink then uses that same string. It creates no folder: the recordings' folder has to exist
  // by now.
  const int fd = ::mkostemp(path.data(), O_CLOEXEC);
  if (fd < 0) return error(film_files::kCache, std::strerror(errno));
  ::unlink(path.c_str());
  // The file lives on without a name until this descriptor is closed, so the caller must keep it
  // and close it.
  return fd;
}

Status start(Encoding& encoding, const Codec& codec) {
  auto fd = unnamed_file();
  if (!fd) return fd.error();
  // Stored at once, so that the encoding's destructor closes the file if the pipeline cannot be
  // built.
  encoding.fd = *fd;
  return build_pipeline(encoding, codec);
}

Result<std::vector<std::uint8_t>> read_all(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return error(film_files::kRead, std::strerror(errno));
  const auto size = static_cast<std::uint64_t>(info.st_size);
  // Checked before the vector is made, so an oversized film does not cost that much memory first.
  if (size > film_files::kMaxTotal) return error(film_files::kSizeOrSequence, "the film is over 128 MiB");
  std::vector<std::uint8_t> bytes(size);
  std::size_t done = 0;
  while (done < bytes.size()) {
    // Reading at an explicit offset makes the position the muxer left the descriptor at
    // irrelevant. A read may return less than asked for, hence the loop; an interrupted one is
    // repeated, and zero bytes before the end count as an error.
    const ssize_t n = ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return error(film_files::kRead, n < 0 ? std::strerror(errno) : "the file ended early");
    done += static_cast<std::size_t>(n);
  }
  return bytes;
}

// The muxed file, once the encoder has drained into it.
Result<std::vector<std::uint8_t>> drain(Encoding& encoding) {
  // Without a frame there is nothing to encode, so the film is refused before the pipeline is
  // asked to end.
  if (encoding.frames == 0) return error(kEmpty);
  if (encoding.failed()) return error(kFailed, encoding.failure);
  gst_app_src_end_of_stream(GST_APP_SRC(encoding.source));
  // The end of stream reaches the bus only after the sink has received everything. An error ends
  // the wait early, and error_text then releases its message; the normal end releases it below.
  GstMessage* message = gst_bus_timed_pop_filtered(encoding.bus, kEndTimeout,
                                                   static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
  if (!message) return error(kTimeout, "the encoder did not end within 15 s");
  if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) return error(kFailed, error_text(message));
  gst_message_unref(message);
  // Stopping ends the pipeline's threads, so nothing writes to the file while it is read.
  encoding.stop();
  return read_all(encoding.fd);
}

// The muxed file into its recording, checked there.
Status store(const std::string& id, const std::vector<std::uint8_t>& bytes) {
  const std::span<const std::uint8_t> all(bytes);
  std::uint64_t sequence = 0;
  // Chunks are numbered from 0 and full except perhaps the last: bytes worth two and a half chunks
  // go in as 0, 1 and a half-sized 2.
  for (std::size_t at = 0; at < all.size(); at += film_files::kMaxChunk, ++sequence) {
    auto piece = all.subspan(at, std::min(film_files::kMaxChunk, all.size() - at));
    if (auto appended = film_files::append(id, sequence, piece); !appended) return appended;
  }
  auto finished = film_files::finish(id);
  if (!finished) return finished.error();
  return engine::Ok{};
}

struct Registry {
  std::mutex mutex;
  // The transparent comparison lets find look up a string_view without building a string. Shared
  // ownership keeps a film alive for a call still using it after it has left the map.
  std::map<std::string, std::shared_ptr<Encoding>, std::less<>> films;
};

Registry& registry() {
  static Registry live;
  return live;
}

// With take, lookup and removal happen under one lock, so of two calls ending the same film only
// one gets it. Answers null for an unknown id.
std::shared_ptr<Encoding> find(std::string_view id, bool take) {
  std::lock_guard lock(registry().mutex);
  auto it = registry().films.find(id);
  if (it == registry().films.end()) return nullptr;
  auto encoding = it->second;
  if (take) registry().films.erase(it);
  return encoding;
}

}  // namespace

// Takes effect at the next begin; films already being encoded keep their codec.
void use_encoders(std::vector<std::string> encoders) {
  std::lock_guard lock(preference().mutex);
  preference().encoders = std::move(encoders);
}

Result<Film> begin(std::string_view stem, std::uint64_t width, std::uint64_t height) {
  auto shape = frame_shape(width, height);
  if (!shape) return shape.error();
  if (!gstreamer_ready()) return error(kUnavailable, "GStreamer does not start");
  auto codec = choose_codec();
  if (!codec) return codec.error();
  const std::string name = std::string(stem) + "." + (*codec)->ext;
  // Size and codec are settled before this reservation, so a refusal up to here has no recording
  // to undo. The codec has to come first anyway, since its extension is part of the name.
  auto id = film_files::begin(name);
  if (!id) return id.error();

  auto encoding = std::make_shared<Encoding>();
  encoding->shape = *shape;
  encoding->film = Film{*id, name, (*codec)->mime};
  if (auto started = start(*encoding, **codec); !started) {
    // Destroys the pipeline and closes its file before the recording is given up.
    encoding.reset();
    (void)film_files::discard(*id);
    return started.error();
  }
  std::lock_guard lock(registry().mutex);
  // Only a running film is entered, so no other call can meet one that is half built.
  registry().films.emplace(*id, encoding);
  return encoding->film;
}

Status frame(std::string_view id, std::uint64_t sequence, std::span<const std::uint8_t> rgba) {
  auto encoding = find(id, false);
  if (!encoding) return error(film_files::kId, "no film is being encoded as " + std::string(id));
  // Held during the push as well, which may wait for room; frames of one film therefore go in one
  // after the other.
  std::lock_guard lock(encoding->mutex);
  if (auto checked = check_frame(encoding->shape, encoding->frames, sequence, rgba.size()); !checked) return checked;
  if (encoding->failed()) return error(kFailed, encoding->failure);
  struct stat written {};
  // The muxed file is measured as it grows, so a film too large for the store is refused here and
  // not only at its end.
  if (::fstat(encoding->fd, &written) == 0 && static_cast<std::uint64_t>(written.st_size) > film_files::kMaxTotal) {
    return error(film_files::kSizeOrSequence, "the film is over 128 MiB");
  }

  GstBuffer* buffer = nullptr;
  if (rgba.empty()) {
    // Relies on check_frame refusing an empty first frame, when there is no last picture. The copy
    // is a buffer of its own, so it can carry its own times.
    buffer = gst_buffer_copy(encoding->last);  // shares the picture's memory
  } else {
    buffer = gst_buffer_new_allocate(nullptr, rgba.size(), nullptr);
    gst_buffer_fill(buffer, 0, rgba.data(), rgba.size());
    if (encoding->last) gst_buffer_unref(encoding->last);
    // The push below gives our reference to the source, so the picture kept for held frames needs
    // another.
    encoding->last = gst_buffer_ref(buffer);
  }
  const GstClockTime start = gst_util_uint64_scale(sequence, GST_SECOND, kFramesPerSecond);
  GST_BUFFER_PTS(buffer) = start;
  // Taken as the difference of two rounded starts, so that frames meet without gaps or drift:
  // frame 1 starts at 33333333 ns and lasts 33333333, frame 2 starts at 66666666 and lasts
  // 33333334, ending at exactly 0.1 s.
  GST_BUFFER_DURATION(buffer) = gst_util_uint64_scale(sequence + 1, GST_SECOND, kFramesPerSecond) - start;
  if (gst_app_src_push_buffer(GST_APP_SRC(encoding->source), buffer) != GST_FLOW_OK) {
    // A pipeline stopped by discard refuses the buffer without reporting an error, so a text is
    // set here; it also makes later frames fail.
    if (!encoding->failed()) encoding->failure = "the encoder took no more frames";
    return error(kFailed, encoding->failure);
  }
  // Counted only once the source has taken it, so a refused frame leaves the expected number
  // unchanged.
  ++encoding->frames;
  return engine::Ok{};
}

Result<std::vector<std::uint8_t>> finish(std::string_view id) {
  // Taken out first: later calls no longer find the film, while a frame already under way is
  // waited for at the lock.
  auto encoding = find(id, true);
  if (!encoding) return error(film_files::kId, "no film is being encoded as " + std::string(id));
  std::lock_guard lock(encoding->mutex);
  auto bytes = drain(*encoding);
  // The store's copy serves as the check; the bytes answered are those in memory, so the recording
  // can go in either case.
  Status stored = bytes ? store(encoding->film.id, *bytes) : Status(bytes.error());
  (void)film_files::discard(encoding->film.id);
  if (!stored) return stored.error();
  return bytes;
}

void discard(std::string_view id) {
  auto encoding = find(id, true);
  if (!encoding) return;
  // Must come before the lock: a frame waiting for room holds the mutex, and stopping the pipeline
  // is what makes it return.
  encoding->stop();
  std::lock_guard lock(encoding->mutex);
  (void)film_files::discard(encoding->film.id);
}

}  // namespace film_encoder
