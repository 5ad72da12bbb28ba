// The media pipeline over GStreamer: filesrc ! decodebin, then for the wanted stream a queue,
// the converter and an appsink named "Media Reader" that keeps at most one sample, so the
// streaming threads never run ahead of the reader by more than that sample and the queue.
// Streams of the other kind are left undecoded and dropped into a fakesink behind a queue of
// their own.
#include "platform/media_pipeline.h"

#include <gst/app/gstappsink.h>
#include <gst/audio/audio.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <mutex>

#include "platform/path.h"

namespace platform {

namespace {

// A file whose first picture or sound takes longer than this to decode is taken as broken; so
// is a stream that stops delivering for this long without ending.
constexpr GstClockTime kPatience = 20 * GST_SECOND;
// Bus errors are looked at between waits this long.
constexpr GstClockTime kPoll = 50 * GST_MSECOND;

std::atomic<bool> g_disabled{false};

void StartFramework() {
  static std::once_flag once;
  std::call_once(once, [] {
    gst_init(nullptr, nullptr);
    // The framework's idle streaming threads end with the process's own exit, not after it.
    std::atexit(gst_deinit);
  });
}

bool HasPrefix(const char* text, std::string_view prefix) {
  return text != nullptr && std::string_view(text).substr(0, prefix.size()) == prefix;
}

int64_t ToUnits(GstClockTime time) { return static_cast<int64_t>(time / 100); }

bool PausedPullTask(GstPad* pad) {
  if (GST_PAD_MODE(pad) != GST_PAD_MODE_PULL) return false;
  GST_OBJECT_LOCK(pad);
  GstTask* task = GST_PAD_TASK(pad);
  const bool paused = task != nullptr && gst_task_get_state(task) == GST_TASK_PAUSED;
  GST_OBJECT_UNLOCK(pad);
  return paused;
}

// True when the element has made outputs. A reader that stops after making them has ended
// them (a small file is read to its end before its first picture is decoded) or has passed
// them its failure; one that stops before has failed.
bool HasOutputs(GstElement* element) {
  GST_OBJECT_LOCK(element);
  const bool outputs = element->numsrcpads > 0;
  GST_OBJECT_UNLOCK(element);
  return outputs;
}

// The framework's own text for a failure of `element`: what a demultiplexer or another
// element reports when its stream fails.
std::string FailureText(GstElement* element) {
  const char* klass = gst_element_get_metadata(element, GST_ELEMENT_METADATA_KLASS);
  const bool demuxer = klass != nullptr && std::string_view(klass).find("Demux") != std::string_view::npos;
  gchar* text = gst_error_get_message(GST_STREAM_ERROR, demuxer ? GST_STREAM_ERROR_DEMUX : GST_STREAM_ERROR_DECODE);
  std::string result = text ? text : "";
  g_free(text);
  return result;
}

// The failure text of an element that pulls from the file and has stopped its reading task;
// empty when none has. While the pipeline starts, decodebin keeps a new demultiplexer's errors
// to itself, so a file it cannot demultiplex shows only as a reader that stopped before the
// first sample.
std::string ReaderStopped(GstElement* pipeline) {
  std::string stopped;
  GstIterator* elements = gst_bin_iterate_recurse(GST_BIN(pipeline));
  GValue element = G_VALUE_INIT;
  for (bool more = true; more && stopped.empty();) {
    switch (gst_iterator_next(elements, &element)) {
      case GST_ITERATOR_OK: {
        GstElement* candidate = GST_ELEMENT(g_value_get_object(&element));
        // Only readers of streams count: typefinding also pulls, and pauses when it is done.
        const char* klass = gst_element_get_metadata(candidate, GST_ELEMENT_METADATA_KLASS);
        const std::string_view kind = klass ? klass : "";
        if (kind.find("Demux") == std::string_view::npos && kind.find("Parse") == std::string_view::npos) {
          g_value_reset(&element);
          break;
        }
        GstIterator* pads = gst_element_iterate_sink_pads(candidate);
        GValue pad = G_VALUE_INIT;
        while (stopped.empty() && gst_iterator_next(pads, &pad) == GST_ITERATOR_OK) {
          if (PausedPullTask(GST_PAD(g_value_get_object(&pad))) && !HasOutputs(candidate)) stopped = FailureText(candidate);
          g_value_reset(&pad);
        }
        g_value_unset(&pad);
        gst_iterator_free(pads);
        g_value_reset(&element);
        break;
      }
      case GST_ITERATOR_RESYNC:
        gst_iterator_resync(elements);
        break;
      default:
        more = false;
    }
  }
  g_value_unset(&element);
  gst_iterator_free(elements);
  return stopped;
}

}  // namespace

struct MediaPipeline::Impl {
  MediaStream wanted = MediaStream::Video;
  GstElement* pipeline = nullptr;
  GstElement* branch = nullptr;  // the queue in front of the converter
  GstElement* sink = nullptr;
  GstBus* bus = nullptr;

  // Set from the streaming threads while the pipeline starts.
  std::mutex mutex;
  bool linked = false;
  bool otherStream = false;
  std::atomic<bool> noMorePads{false};
  std::vector<GstElement*> drains;  // the queues and sinks of streams left undecoded
  bool mpeg = false;
  std::vector<uint8_t> sequenceHeader;

  bool seekable = false;
  int64_t duration = 0;
  int64_t frameCount = 0;
  uint32_t rateNumerator = 0;
  uint32_t rateDenominator = 0;
  MediaVideoFormat video;
  MediaSoundFormat sound;

  GstSample* held = nullptr;
  GstBuffer* heldBuffer = nullptr;
  GstMapInfo map{};
  GstCaps* caps = nullptr;  // of the last sample
  int64_t lastEnd = 0;

  ~Impl() {
    Release();
    if (caps) gst_caps_unref(caps);
    if (pipeline) {
      gst_element_set_state(pipeline, GST_STATE_NULL);
      gst_object_unref(pipeline);
    }
    if (bus) gst_object_unref(bus);
  }

  void Release() {
    if (heldBuffer) gst_buffer_unmap(heldBuffer, &map);
    heldBuffer = nullptr;
    if (held) gst_sample_unref(held);
    held = nullptr;
  }

  // The first error on the bus, as text; empty when there is none.
  std::string PollError(GstClockTime wait, MediaOpenStatus* status = nullptr) {
    GstMessage* message =
        gst_bus_timed_pop_filtered(bus, wait, static_cast<GstMessageType>(GST_MESSAGE_ERROR));
    if (message == nullptr) return {};
    GError* error = nullptr;
    gchar* debug = nullptr;
    gst_message_parse_error(message, &error, &debug);
    std::string text = error && error->message ? error->message : "the media framework failed";
    if (status) {
      const bool unknown = error && error->domain == GST_STREAM_ERROR && error->code == GST_STREAM_ERROR_TYPE_NOT_FOUND;
      *status = unknown ? MediaOpenStatus::NotMedia : MediaOpenStatus::Failed;
    }
    if (error) g_error_free(error);
    g_free(debug);
    gst_message_unref(message);
    return text;
  }

  // Waits until the pipeline has reached its state, or for its error; bounded. While it starts
  // (`status` given), a reader that stopped before the first sample fails it too.
  bool Settle(std::string& error, MediaOpenStatus* status = nullptr) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::nanoseconds(kPatience);
    for (;;) {
      const GstStateChangeReturn result = gst_element_get_state(pipeline, nullptr, nullptr, 0);
      if (result == GST_STATE_CHANGE_SUCCESS || result == GST_STATE_CHANGE_NO_PREROLL) return true;
      error = PollError(kPoll, status);
      if (!error.empty()) return false;
      if (result == GST_STATE_CHANGE_FAILURE) {
        error = "the media framework could not start the file";
        return false;
      }
      if (std::string stopped = status ? ReaderStopped(pipeline) : std::string(); !stopped.empty()) {
        // Its error may still be on its way to the bus.
        error = PollError(kPoll, status);
        if (error.empty()) error = stopped;
        return false;
      }
      if (noMorePads && !IsLinked()) {
        if (status) *status = MediaOpenStatus::NoStream;
        error = wanted == MediaStream::Video ? "the file has no video stream" : "the file has no sound stream";
        return false;
      }
      if (std::chrono::steady_clock::now() > deadline) {
        error = "the media framework gave no picture or sound in time";
        return false;
      }
    }
  }

  bool IsLinked() {
    std::lock_guard lock(mutex);
    return linked;
  }

  void ReadFormat(GstCaps* sampleCaps) {
    if (wanted == MediaStream::Video) {
      GstVideoInfo info;
      if (gst_video_info_from_caps(&info, sampleCaps)) {
        video.width = static_cast<int32_t>(GST_VIDEO_INFO_WIDTH(&info));
        video.height = static_cast<int32_t>(GST_VIDEO_INFO_HEIGHT(&info));
        video.stride = GST_VIDEO_INFO_PLANE_STRIDE(&info, 0);
        video.alpha = GST_VIDEO_INFO_FORMAT(&info) == GST_VIDEO_FORMAT_BGRA;
        if (GST_VIDEO_INFO_FPS_N(&info) > 0 && GST_VIDEO_INFO_FPS_D(&info) > 0) {
          rateNumerator = static_cast<uint32_t>(GST_VIDEO_INFO_FPS_N(&info));
          rateDenominator = static_cast<uint32_t>(GST_VIDEO_INFO_FPS_D(&info));
        }
      }
    } else {
      GstAudioInfo info;
      if (gst_audio_info_from_caps(&info, sampleCaps)) {
        sound.rate = static_cast<uint32_t>(GST_AUDIO_INFO_RATE(&info));
        sound.bits = static_cast<uint32_t>(GST_AUDIO_INFO_WIDTH(&info));
        sound.channels = static_cast<uint32_t>(GST_AUDIO_INFO_CHANNELS(&info));
      }
    }
  }

  // ---- Signals of decodebin (streaming threads) ----

  static gboolean OnContinue(GstElement*, GstPad*, GstCaps* caps, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    const GstStructure* s = gst_caps_get_size(caps) > 0 ? gst_caps_get_structure(caps, 0) : nullptr;
    const char* type = s ? gst_structure_get_name(s) : nullptr;
    if (type && std::string_view(type) == "video/mpeg") {
      int version = 0;
      gboolean system = FALSE;
      gst_structure_get_boolean(s, "systemstream", &system);
      if (gst_structure_get_int(s, "mpegversion", &version) && (version == 1 || version == 2) && !system) {
        std::lock_guard lock(self->mutex);
        self->mpeg = true;
        const GValue* value = gst_structure_get_value(s, "codec_data");
        if (value && G_VALUE_HOLDS(value, GST_TYPE_BUFFER)) {
          GstBuffer* header = gst_value_get_buffer(value);
          GstMapInfo info;
          if (header && gst_buffer_map(header, &info, GST_MAP_READ)) {
            self->sequenceHeader.assign(info.data, info.data + info.size);
            gst_buffer_unmap(header, &info);
          }
        }
      }
    }
    return TRUE;
  }

  // Streams of the other kind are not decoded: they only tell that they exist. (decodebin's
  // answers: try the element, expose the pad as it is, skip the element.)
  enum SelectResult { kTry = 0, kExpose = 1 };
  static int OnSelect(GstElement*, GstPad*, GstCaps*, GstElementFactory* factory, gpointer data) {
    const auto* self = static_cast<const Impl*>(data);
    const char* klass = gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS);
    const std::string_view kind = klass ? klass : "";
    if (kind.find("Decoder") == std::string_view::npos) return kTry;
    const bool other = self->wanted == MediaStream::Video ? kind.find("Audio") != std::string_view::npos
                                                          : kind.find("Video") != std::string_view::npos ||
                                                                kind.find("Image") != std::string_view::npos;
    return other ? kExpose : kTry;
  }

  static void OnPadAdded(GstElement*, GstPad* pad, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    GstCaps* caps = gst_pad_get_current_caps(pad);
    if (caps == nullptr) caps = gst_pad_query_caps(pad, nullptr);
    const GstStructure* s = caps && gst_caps_get_size(caps) > 0 ? gst_caps_get_structure(caps, 0) : nullptr;
    const char* type = s ? gst_structure_get_name(s) : nullptr;
    const bool raw = HasPrefix(type, self->wanted == MediaStream::Video ? "video/x-raw" : "audio/x-raw");
    const bool other = HasPrefix(type, self->wanted == MediaStream::Video ? "audio/" : "video/");
    if (caps) gst_caps_unref(caps);
    std::lock_guard lock(self->mutex);
    if (other) self->otherStream = true;
    if (raw) {
      // The branch takes the first stream of the wanted kind (again after a restart).
      GstPad* target = gst_element_get_static_pad(self->branch, "sink");
      const bool taken = !gst_pad_is_linked(target) && gst_pad_link(pad, target) == GST_PAD_LINK_OK;
      gst_object_unref(target);
      if (taken) {
        self->linked = true;
        return;
      }
    }
    // Anything else drains into a sink of its own so the demultiplexer never stalls on it.
    GstElement* queue = gst_element_factory_make("queue", nullptr);
    GstElement* drain = gst_element_factory_make("fakesink", nullptr);
    if (!queue || !drain) {
      if (queue) gst_object_unref(queue);
      if (drain) gst_object_unref(drain);
      return;
    }
    g_object_set(drain, "sync", FALSE, "async", FALSE, nullptr);
    gst_bin_add_many(GST_BIN(self->pipeline), queue, drain, nullptr);
    self->drains.push_back(queue);
    self->drains.push_back(drain);
    gst_element_link(queue, drain);
    gst_element_sync_state_with_parent(drain);
    gst_element_sync_state_with_parent(queue);
    GstPad* target = gst_element_get_static_pad(queue, "sink");
    gst_pad_link(pad, target);
    gst_object_unref(target);
  }

  static void OnNoMorePads(GstElement*, gpointer data) { static_cast<Impl*>(data)->noMorePads = true; }

  bool Build(const std::string& path, std::string& error) {
    pipeline = gst_pipeline_new("movie");
    GstElement* source = gst_element_factory_make("filesrc", "Source");
    GstElement* decoder = gst_element_factory_make("decodebin", "decoder");
    branch = gst_element_factory_make("queue", "branch");
    GstElement* convert =
        gst_element_factory_make(wanted == MediaStream::Video ? "videoconvert" : "audioconvert", "convert");
    sink = gst_element_factory_make("appsink", "Media Reader");
    if (!pipeline || !source || !decoder || !branch || !convert || !sink) {
      for (GstElement* e : {source, decoder, branch, convert, sink}) {
        if (e) gst_object_unref(e);
      }
      branch = sink = nullptr;
      error = "the media framework lacks its base plug-ins";
      return false;
    }
    gst_bin_add_many(GST_BIN(pipeline), source, decoder, branch, convert, sink, nullptr);
    g_object_set(source, "location", path.c_str(), nullptr);
    // Only a few samples wait in the branch's queue; the decoder's own thread fills it while
    // the converter's thread empties it.
    g_object_set(branch, "max-size-buffers", 8u, "max-size-bytes", 0u, "max-size-time", guint64{0}, nullptr);
    GstCaps* accepted = gst_caps_from_string(
        wanted == MediaStream::Video
            ? "video/x-raw, format=(string){ BGRx, BGRA }"
            : "audio/x-raw, format=(string){ S16LE, U8 }, layout=(string)interleaved, channels=(int)[ 1, 2 ]");
    g_object_set(sink, "caps", accepted, "sync", FALSE, "max-buffers", 1u, "drop", FALSE, "enable-last-sample", FALSE,
                 nullptr);
    gst_caps_unref(accepted);
    if (!gst_element_link(source, decoder) || !gst_element_link_many(branch, convert, sink, nullptr)) {
      error = "the media framework could not join its elements";
      return false;
    }
    g_signal_connect(decoder, "autoplug-continue", G_CALLBACK(OnContinue), this);
    g_signal_connect(decoder, "autoplug-select", G_CALLBACK(OnSelect), this);
    g_signal_connect(decoder, "pad-added", G_CALLBACK(OnPadAdded), this);
    g_signal_connect(decoder, "no-more-pads", G_CALLBACK(OnNoMorePads), this);
    bus = gst_element_get_bus(pipeline);
    return true;
  }

  void ReadFacts() {
    GstPad* pad = gst_element_get_static_pad(sink, "sink");
    if (GstCaps* current = gst_pad_get_current_caps(pad)) {
      ReadFormat(current);
      caps = current;
    }
    gst_object_unref(pad);
    gint64 value = 0;
    if (gst_element_query_duration(pipeline, GST_FORMAT_TIME, &value) && value > 0) {
      duration = ToUnits(static_cast<GstClockTime>(value));
    }
    if (wanted == MediaStream::Video && gst_element_query_duration(pipeline, GST_FORMAT_DEFAULT, &value) && value > 0) {
      frameCount = value;
    }
    GstQuery* query = gst_query_new_seeking(GST_FORMAT_TIME);
    if (gst_element_query(pipeline, query)) {
      gboolean can = FALSE;
      gst_query_parse_seeking(query, nullptr, &can, nullptr, nullptr);
      seekable = can != FALSE;
    }
    gst_query_unref(query);
  }
};

void DisableMediaFramework() { g_disabled = true; }

MediaPipeline::MediaPipeline(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
MediaPipeline::~MediaPipeline() = default;

std::unique_ptr<MediaPipeline> MediaPipeline::Open(std::string_view name, NameLookup lookup, MediaStream stream,
                                                   MediaOpenStatus& status, std::string& error) {
  status = MediaOpenStatus::Failed;
  if (g_disabled) {
    status = MediaOpenStatus::NotMedia;
    error = "the media framework is off";
    return nullptr;
  }
  const std::string path = HostPath(name, lookup);
  std::error_code failure;
  if (path.empty() || !std::filesystem::is_regular_file(path, failure)) {
    error = "cannot open the file";
    return nullptr;
  }
  StartFramework();
  auto impl = std::make_unique<Impl>();
  impl->wanted = stream;
  if (!impl->Build(path, error)) return nullptr;
  if (gst_element_set_state(impl->pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    error = impl->PollError(0, &status);
    if (error.empty()) error = "the media framework could not start the file";
    return nullptr;
  }
  if (!impl->Settle(error, &status)) return nullptr;
  impl->ReadFacts();
  status = MediaOpenStatus::Opened;
  return std::unique_ptr<MediaPipeline>(new MediaPipeline(std::move(impl)));
}

bool MediaPipeline::Seekable() const { return impl_->seekable; }
int64_t MediaPipeline::Duration() const { return impl_->duration; }
int64_t MediaPipeline::FrameCount() const { return impl_->frameCount; }
uint32_t MediaPipeline::RateNumerator() const { return impl_->rateNumerator; }
uint32_t MediaPipeline::RateDenominator() const { return impl_->rateDenominator; }
bool MediaPipeline::FromMpegVideo() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->mpeg;
}
std::span<const uint8_t> MediaPipeline::MpegSequenceHeader() const { return impl_->sequenceHeader; }
bool MediaPipeline::HasSound() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->otherStream && impl_->wanted == MediaStream::Video;
}
const MediaVideoFormat& MediaPipeline::Video() const { return impl_->video; }
const MediaSoundFormat& MediaPipeline::Sound() const { return impl_->sound; }

bool MediaPipeline::Next(MediaSample& sample, std::string& error) {
  Impl& s = *impl_;
  s.Release();
  sample = MediaSample();
  error.clear();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::nanoseconds(kPatience);
  GstSample* next = nullptr;
  while (next == nullptr) {
    next = gst_app_sink_try_pull_sample(GST_APP_SINK(s.sink), kPoll);
    if (next) break;
    error = s.PollError(0);
    if (!error.empty()) return false;
    if (gst_app_sink_is_eos(GST_APP_SINK(s.sink))) return false;
    if (std::chrono::steady_clock::now() > deadline) {
      error = "the media framework stopped delivering";
      return false;
    }
  }
  s.held = next;
  if (GstCaps* caps = gst_sample_get_caps(next); caps && (s.caps == nullptr || !gst_caps_is_equal(caps, s.caps))) {
    if (s.caps) gst_caps_unref(s.caps);
    s.caps = gst_caps_ref(caps);
    s.ReadFormat(caps);
    sample.formatChanged = true;
  }
  GstBuffer* buffer = gst_sample_get_buffer(next);
  if (buffer == nullptr || !gst_buffer_map(buffer, &s.map, GST_MAP_READ)) return Next(sample, error);
  s.heldBuffer = buffer;
  sample.data = std::span<const uint8_t>(s.map.data, s.map.size);
  int64_t start = s.lastEnd;
  if (GST_BUFFER_PTS_IS_VALID(buffer)) {
    const GstSegment* segment = gst_sample_get_segment(next);
    guint64 time = GST_BUFFER_PTS(buffer);
    if (segment && segment->format == GST_FORMAT_TIME) {
      const guint64 stream = gst_segment_to_stream_time(segment, GST_FORMAT_TIME, time);
      if (stream != GST_CLOCK_TIME_NONE) time = stream;
    }
    start = ToUnits(time);
  }
  int64_t length = 0;
  if (GST_BUFFER_DURATION_IS_VALID(buffer)) {
    length = ToUnits(GST_BUFFER_DURATION(buffer));
  } else if (s.rateNumerator > 0) {
    length = int64_t{10000000} * s.rateDenominator / s.rateNumerator;
  }
  sample.start = start;
  sample.end = start + length;
  s.lastEnd = sample.end;
  return true;
}

bool MediaPipeline::Seek(int64_t time, std::string& error) {
  Impl& s = *impl_;
  s.Release();
  error.clear();
  const auto flags = static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
  if (!gst_element_seek_simple(s.pipeline, GST_FORMAT_TIME, flags, std::max<int64_t>(time, 0) * 100)) {
    error = "the media framework could not seek in the file";
    return false;
  }
  s.lastEnd = time;
  return s.Settle(error);
}

// Stops the pipeline and starts it again, so the file is read exactly as the first time.
bool MediaPipeline::Restart(std::string& error) {
  Impl& s = *impl_;
  s.Release();
  error.clear();
  // The sink keeps the end of the stream it saw through a stop; only a flush forgets it.
  GstPad* pad = gst_element_get_static_pad(s.sink, "sink");
  gst_pad_send_event(pad, gst_event_new_flush_start());
  gst_pad_send_event(pad, gst_event_new_flush_stop(TRUE));
  gst_object_unref(pad);
  gst_element_set_state(s.pipeline, GST_STATE_READY);
  gst_element_get_state(s.pipeline, nullptr, nullptr, kPatience);
  // decodebin builds its elements and pads anew; the old streams' drains go.
  for (GstElement* element : s.drains) {
    gst_element_set_state(element, GST_STATE_NULL);
    gst_bin_remove(GST_BIN(s.pipeline), element);
  }
  s.drains.clear();
  {
    std::lock_guard lock(s.mutex);
    s.linked = false;
  }
  s.noMorePads = false;
  gst_bus_set_flushing(s.bus, TRUE);
  gst_bus_set_flushing(s.bus, FALSE);
  s.lastEnd = 0;
  if (gst_element_set_state(s.pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    error = "the media framework could not start the file again";
    return false;
  }
  return s.Settle(error);
}

}  // namespace platform
