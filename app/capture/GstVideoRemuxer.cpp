#include "app/capture/GstVideoRemuxer.h"

#include <gst/base/gsttypefindhelper.h>
#include <gst/gst.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

#include "app/gtk/GObjectPtr.h"
#include "base/TemporaryFiles.h"

namespace trawlbox {
namespace {

// Each stream waits in a queue of this size at most while the muxer waits for another stream
// of the same file (their packets are interleaved unevenly).
constexpr guint64 kQueueBytes = 64u << 20;
// How often the run looks at its bus, its stop flag and its time limit.
constexpr GstClockTime kPollInterval = 100 * GST_MSECOND;

// GStreamer is initialised once per process, by the first run; an empty string when it could
// be, else why not.
const std::string& InitialiseGstreamer() {
  static std::once_flag once;
  static std::string failure;
  std::call_once(once, [] {
    GError* error = nullptr;
    if (!gst_init_check(nullptr, nullptr, &error)) {
      failure = std::string("GStreamer cannot start: ") + (error ? error->message : "no reason");
      g_clear_error(&error);
    }
  });
  return failure;
}

// A new element of the factory `factory`, or null when that GStreamer plugin is missing.
GstElement* MakeElement(const char* factory) { return gst_element_factory_make(factory, nullptr); }

std::string MissingElement(const char* factory) {
  return std::string("GStreamer element ") + factory + " missing";
}

// The caps' media type ("video/x-h264"), or empty for none.
std::string MediaType(GstCaps* caps) {
  if (!caps || gst_caps_get_size(caps) == 0) return {};
  return gst_structure_get_name(gst_caps_get_structure(caps, 0));
}

// The parser that makes a demuxed stream of `caps` what the MP4 muxer takes, or null for a
// stream that needs none (or that no parser of ours knows).
const char* ParserFor(GstCaps* caps) {
  const std::string type = MediaType(caps);
  if (type == "video/x-h264") return "h264parse";
  if (type == "video/x-h265") return "h265parse";
  if (type == "audio/x-ac3" || type == "audio/x-eac3") return "ac3parse";
  if (type == "audio/mpeg") {
    int version = 0;
    gst_structure_get_int(gst_caps_get_structure(caps, 0), "mpegversion", &version);
    return version == 1 ? "mpegaudioparse" : "aacparse";
  }
  return nullptr;
}

// What one run shares with GStreamer's streaming threads. Every field past the pipeline is
// guarded by `mutex`, which is never held while GStreamer is called: a streaming thread that
// waited for it while holding its pad's stream lock, and another that held it while waiting
// for a state change that waits for that stream lock, would wait for each other for ever.
struct RemuxRun {
  GstElement* pipeline = nullptr;
  GstElement* mux = nullptr;
  bool separateAudio = false;

  std::mutex mutex;
  // Inputs whose demuxer has not yet said it found all its streams.
  int inputsToList = 0;
  // A stream held back (its pad blocked) until every input has listed its streams: the MP4
  // muxer takes no new stream once it has started writing.
  struct HeldStream {
    GstPad* pad;
    gulong probe;
    bool fromAudioFile;
  };
  std::vector<HeldStream> held;
  bool streamsLinked = false;
  // The run is ending: no stream is held or linked any more, and no demuxer is added.
  bool stopping = false;
  // Why the run fails, found on a streaming thread; empty while nothing went wrong.
  std::string failure;

  void Fail(const std::string& why) {
    std::lock_guard lock(mutex);
    if (failure.empty()) failure = why;
  }
  std::string Failure() {
    std::lock_guard lock(mutex);
    return failure;
  }
};

// One input of a run: a file source and its demuxer.
struct RemuxInput {
  RemuxRun* run;
  bool audioFile;
};

// A held stream's data waits; its events (its caps among them) pass and stay on the pad: the
// demuxer sends some of them before it says it found all its streams.
constexpr auto kHeldData = GstPadProbeType(GST_PAD_PROBE_TYPE_BLOCK | GST_PAD_PROBE_TYPE_BUFFER |
                                           GST_PAD_PROBE_TYPE_BUFFER_LIST);

GstPadProbeReturn HoldStream(GstPad*, GstPadProbeInfo*, gpointer) { return GST_PAD_PROBE_OK; }

// Adds `elements` to the pipeline, links them in a row and starts them, last first (so that
// no element sends into one that is not running yet). False when one of them is missing or
// they do not link.
bool AddChain(RemuxRun& run, const std::vector<GstElement*>& elements) {
  for (GstElement* element : elements) {
    if (!element) {
      for (GstElement* made : elements) {
        if (made) gst_object_unref(gst_object_ref_sink(made));
      }
      return false;
    }
  }
  for (GstElement* element : elements) gst_bin_add(GST_BIN(run.pipeline), element);
  bool linked = true;
  for (std::size_t i = 1; i < elements.size() && linked; ++i) {
    linked = gst_element_link(elements[i - 1], elements[i]);
  }
  for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
    gst_element_sync_state_with_parent(*it);
  }
  return linked;
}

// Sends a stream nobody keeps into a sink that takes anything: a demuxer whose pads are not
// all linked may stop reading.
void DropStream(RemuxRun& run, GstPad* pad) {
  GstElement* sink = MakeElement("fakesink");
  if (!sink) {
    run.Fail(MissingElement("fakesink"));
    return;
  }
  g_object_set(sink, "sync", FALSE, "async", FALSE, nullptr);
  if (!AddChain(run, {sink})) return;
  GObjectPtr<GstPad> sinkPad(gst_element_get_static_pad(sink, "sink"));
  gst_pad_link(pad, sinkPad.get());
}

// Sends a kept stream through its parser and a queue into the muxer's pad of its kind
// ("video_%u" or "audio_%u"); false (with the run's failure said) when that cannot be done.
bool KeepStream(RemuxRun& run, GstPad* pad, GstCaps* caps, const char* muxPadName) {
  const std::string type = MediaType(caps);
  std::vector<GstElement*> chain;
  const char* parser = ParserFor(caps);
  if (parser) chain.push_back(MakeElement(parser));
  GstElement* queue = MakeElement("queue");
  chain.push_back(queue);
  if (!chain.front() || !queue) {
    run.Fail(MissingElement(!chain.front() ? parser : "queue"));
    for (GstElement* element : chain) {
      if (element) gst_object_unref(gst_object_ref_sink(element));
    }
    return false;
  }
  g_object_set(queue, "max-size-buffers", 0u, "max-size-time", guint64{0}, "max-size-bytes",
               static_cast<guint>(kQueueBytes), nullptr);
  if (!AddChain(run, chain)) {
    run.Fail("cannot set up " + type);
    return false;
  }
  GstPad* muxPad = gst_element_request_pad_simple(run.mux, muxPadName);
  if (!muxPad) {
    run.Fail(type + " cannot go into MP4");
    return false;
  }
  GObjectPtr<GstPad> queuePad(gst_element_get_static_pad(queue, "src"));
  GObjectPtr<GstPad> parserPad(gst_element_get_static_pad(chain.front(), "sink"));
  const bool linked = gst_pad_link(queuePad.get(), muxPad) == GST_PAD_LINK_OK &&
                      gst_pad_link(pad, parserPad.get()) == GST_PAD_LINK_OK;
  gst_object_unref(muxPad);
  if (!linked) run.Fail(type + " cannot go into MP4");
  return linked;
}

// Lets every stream of `held` go.
void ReleaseHeldStreams(std::vector<RemuxRun::HeldStream>& held) {
  for (const RemuxRun::HeldStream& stream : held) {
    gst_pad_remove_probe(stream.pad, stream.probe);
    gst_object_unref(stream.pad);
  }
  held.clear();
}

// Every input has listed its streams (`held`, taken out of the run): the kept ones are linked
// to the muxer, the others dropped, and all of them let go.
void LinkHeldStreams(RemuxRun& run, std::vector<RemuxRun::HeldStream>& held) {
  bool videoKept = false;
  bool audioKept = false;
  for (const RemuxRun::HeldStream& stream : held) {
    GstCaps* caps = gst_pad_get_current_caps(stream.pad);
    if (!caps) caps = gst_pad_query_caps(stream.pad, nullptr);
    const std::string type = MediaType(caps);
    const bool video = type.rfind("video/", 0) == 0;
    const bool audio = type.rfind("audio/", 0) == 0;
    bool keep = false;
    if (video && !stream.fromAudioFile && !videoKept) {
      keep = videoKept = true;
    } else if (audio && stream.fromAudioFile == run.separateAudio && !audioKept) {
      keep = audioKept = true;
    }
    if (!keep || !run.Failure().empty() ||
        !KeepStream(run, stream.pad, caps, video ? "video_%u" : "audio_%u")) {
      DropStream(run, stream.pad);
    }
    if (caps) gst_caps_unref(caps);
  }
  if (!videoKept && !audioKept) run.Fail("no video or audio stream");
  if (run.separateAudio && !audioKept) run.Fail("no audio stream in the audio file");
  ReleaseHeldStreams(held);
}

void OnDemuxedStream(GstElement*, GstPad* pad, gpointer data) {
  auto* input = static_cast<RemuxInput*>(data);
  RemuxRun& run = *input->run;
  const gulong probe = gst_pad_add_probe(pad, kHeldData, &HoldStream, nullptr, nullptr);
  bool stopping = false;
  {
    std::lock_guard lock(run.mutex);
    stopping = run.stopping;
    if (!stopping && !run.streamsLinked) {
      run.held.push_back({GST_PAD(gst_object_ref(pad)), probe, input->audioFile});
      return;
    }
  }
  gst_pad_remove_probe(pad, probe);
  // A stream that comes after the file's list of streams is not kept.
  if (!stopping) DropStream(run, pad);
}

void OnStreamsListed(GstElement*, gpointer data) {
  auto* input = static_cast<RemuxInput*>(data);
  RemuxRun& run = *input->run;
  std::vector<RemuxRun::HeldStream> held;
  {
    std::lock_guard lock(run.mutex);
    if (--run.inputsToList != 0 || run.streamsLinked || run.stopping) return;
    run.streamsLinked = true;
    held.swap(run.held);
  }
  LinkHeldStreams(run, held);
}

// What the file at `path` holds, told by GStreamer's type finders from its head: empty when
// nothing could be read, else the media type ("video/mpegts") or "unknown".
std::string TypeOfFile(const std::string& path) {
  constexpr std::size_t kHeadBytes = 256 * 1024;
  std::vector<guint8> head(kHeadBytes);
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return {};
  head.resize(std::fread(head.data(), 1, head.size(), file));
  std::fclose(file);
  if (head.empty()) return {};
  GstCaps* caps = gst_type_find_helper_for_data(nullptr, head.data(), head.size(), nullptr);
  std::string type = MediaType(caps);
  if (caps) gst_caps_unref(caps);
  return type.empty() ? "unknown" : type;
}

// The demuxer that reads a file of media type `type`, or null for a type that is no video.
const char* DemuxerFor(const std::string& type) {
  if (type == "video/mpegts") return "tsdemux";
  if (type == "video/quicktime" || type == "audio/x-m4a" || type == "application/x-3gp") {
    return "qtdemux";
  }
  return nullptr;
}

// Reads `path` into the run: a file source and the demuxer for what the file holds, both in
// place before the pipeline starts (a demuxer added by a streaming thread while the pipeline
// changes state can wait for that thread for ever). False, with the run's failure said, when
// the file is no video or the elements are missing.
bool AddInput(RemuxRun& run, RemuxInput& input, const std::string& path) {
  const std::string type = TypeOfFile(path);
  if (type.empty()) {
    run.Fail("cannot read " + path);
    return false;
  }
  const char* demuxer = DemuxerFor(type);
  if (!demuxer) {
    run.Fail("not a video (" + type + ")");
    return false;
  }
  GstElement* source = MakeElement("filesrc");
  GstElement* demux = MakeElement(demuxer);
  if (!source || !demux) {
    run.Fail(MissingElement(!source ? "filesrc" : demuxer));
    if (source) gst_object_unref(gst_object_ref_sink(source));
    if (demux) gst_object_unref(gst_object_ref_sink(demux));
    return false;
  }
  g_object_set(source, "location", path.c_str(), nullptr);
  g_signal_connect(demux, "pad-added", G_CALLBACK(&OnDemuxedStream), &input);
  g_signal_connect(demux, "no-more-pads", G_CALLBACK(&OnStreamsListed), &input);
  gst_bin_add_many(GST_BIN(run.pipeline), source, demux, nullptr);
  if (!gst_element_link(source, demux)) {
    run.Fail("cannot read " + type);
    return false;
  }
  return true;
}

bool Readable(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::access(path.c_str(), R_OK) == 0;
}

}  // namespace

GstVideoRemuxer::GstVideoRemuxer(std::shared_ptr<std::atomic<bool>> stopFlag,
                                 std::chrono::milliseconds timeLimit)
    : stopFlag_(std::move(stopFlag)), timeLimit_(timeLimit) {}

std::string GstVideoRemuxer::Remux(const std::string& video, const std::string& audio,
                                   const std::string& output) {
  if (stopFlag_ && stopFlag_->load()) return "stopped";
  if (const std::string& failure = InitialiseGstreamer(); !failure.empty()) return failure;
  if (!Readable(video)) return "cannot read the video file";
  if (!audio.empty() && !Readable(audio)) return "cannot read the audio file";

  // The MP4 file, and the media data the muxer keeps aside until it has written the index in
  // front of it, are both temporary files beside the output.
  int fd = -1;
  TemporaryFileName written(CreateTemporaryBeside(output, fd));
  if (fd < 0) return "cannot write beside the output";
  ::close(fd);
  TemporaryFileName mediaData(CreateTemporaryBeside(output, fd));
  if (fd < 0) return "cannot write beside the output";
  ::close(fd);

  GObjectPtr<GstElement> pipeline(GST_ELEMENT(gst_object_ref_sink(gst_pipeline_new(nullptr))));
  RemuxRun run;
  run.pipeline = pipeline.get();
  run.separateAudio = !audio.empty();
  run.inputsToList = run.separateAudio ? 2 : 1;
  RemuxInput videoInput{&run, false};
  RemuxInput audioInput{&run, true};

  run.mux = MakeElement("mp4mux");
  GstElement* sink = MakeElement("filesink");
  if (!run.mux || !sink) {
    if (run.mux) gst_object_unref(gst_object_ref_sink(run.mux));
    if (sink) gst_object_unref(gst_object_ref_sink(sink));
    return MissingElement(!run.mux ? "mp4mux" : "filesink");
  }
  g_object_set(run.mux, "faststart", TRUE, "faststart-file", mediaData.Path().c_str(), nullptr);
  g_object_set(sink, "location", written.Path().c_str(), "sync", FALSE, "async", FALSE, nullptr);
  gst_bin_add_many(GST_BIN(run.pipeline), run.mux, sink, nullptr);
  if (!gst_element_link(run.mux, sink)) return "cannot set up the MP4 muxer";
  if (!AddInput(run, videoInput, video) ||
      (run.separateAudio && !AddInput(run, audioInput, audio))) {
    return run.Failure();
  }

  std::string failure;
  GObjectPtr<GstBus> bus(gst_element_get_bus(run.pipeline));
  const auto deadline = std::chrono::steady_clock::now() + timeLimit_;
  if (gst_element_set_state(run.pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    failure = "cannot start";
  }
  bool ended = false;
  while (!ended && failure.empty()) {
    if (stopFlag_ && stopFlag_->load()) {
      failure = "stopped";
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      failure = "took too long";
      break;
    }
    GstMessage* message = gst_bus_timed_pop_filtered(
        bus.get(), kPollInterval, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    if (message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS) {
      ended = true;
    } else if (message) {
      GError* error = nullptr;
      gst_message_parse_error(message, &error, nullptr);
      failure = error && error->message ? error->message : "GStreamer failed";
      g_clear_error(&error);
    }
    if (message) gst_message_unref(message);
    std::lock_guard lock(run.mutex);
    // What a streaming thread found says more than the error it leads to.
    if (!run.failure.empty()) failure = run.failure;
  }
  // A streaming thread blocked in a held stream would keep the pipeline from stopping (it
  // holds its pad's stream lock, which stopping waits for): every held stream is let go first.
  std::vector<RemuxRun::HeldStream> held;
  {
    std::lock_guard lock(run.mutex);
    run.stopping = true;
    held.swap(run.held);
  }
  ReleaseHeldStreams(held);
  gst_element_set_state(run.pipeline, GST_STATE_NULL);
  if (!failure.empty()) return failure;

  struct stat info {};
  if (::stat(written.Path().c_str(), &info) != 0 || info.st_size == 0) return "nothing written";
  if (::rename(written.Path().c_str(), output.c_str()) != 0) return "cannot rename into place";
  written.Release();
  return {};
}

}  // namespace trawlbox
