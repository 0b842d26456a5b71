/*
 * Reads and writes the default sink's volume and mute by turning libpulse's asynchronous requests
 * into blocking calls. Each public call makes its own PulseConnection and drops it at the end, so
 * nothing is kept between calls. currentSnapshot() and apply() both ask for the default sink's
 * name first, then for that sink's details by name. The answers arrive in callbacks that run on
 * the calling thread, inside wait(), and fill locals of the function that asked.
 */
#include "platform/media/PulseOutputVolume.h"

#include "platform/Log.h"

#include <pulse/pulseaudio.h>

#include <QDeadlineTimer>

#include <algorithm>

namespace lumivex {

namespace {

// One connection to the server with a private blocking loop.
class PulseConnection {
public:
    // Turns the loop until the context is ready. Whichever step fails, ready_ stays false and the
    // destructor releases what was made so far, so callers must ask ready() before they use the
    // context.
    PulseConnection() {
        loop_ = pa_mainloop_new();
        if (!loop_) return;
        context_ = pa_context_new(pa_mainloop_get_api(loop_), "Lumivex");
        if (!context_) return;
        if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return;
        for (;;) {
            const pa_context_state_t state = pa_context_get_state(context_);
            if (state == PA_CONTEXT_READY) {
                ready_ = true;
                return;
            }
            // A failed or terminated context is not "good" and never becomes ready: without this
            // test the loop would turn until the time limits end it.
            if (!PA_CONTEXT_IS_GOOD(state) || !step()) return;
        }
    }
    // The context works through the loop's API, so it has to go before the loop is freed.
    ~PulseConnection() {
        if (context_) {
            pa_context_disconnect(context_);
            pa_context_unref(context_);
        }
        if (loop_) pa_mainloop_free(loop_);
    }
    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    bool ready() const { return ready_; }
    pa_context* context() const { return context_; }

    // Runs the loop until the operation is done; false when the connection failed meanwhile.
    bool wait(pa_operation* operation) {
        // libpulse gives a null operation when a request could not even be sent.
        if (!operation) return false;
        bool ok = true;
        while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING) {
            // After a false the operation may still point at the caller's locals, so the loop must
            // not be turned again on this connection. The callers here give up at once.
            if (!step() || !PA_CONTEXT_IS_GOOD(pa_context_get_state(context_))) {
                ok = false;
                break;
            }
        }
        pa_operation_unref(operation);
        return ok;
    }

private:
    // One turn of the loop, waiting at most until the server has been silent for too long: a server
    // that stops answering must not hang the caller. The limit is on the server's silence, not on
    // the whole exchange: on a busy machine this side alone may take longer than that to get
    // through it (loading the sound back end on another thread, say) while the server answers all
    // along, and a sound server that is there would be taken for none.
    bool step() {
        // The nearer of the two deadlines counts. One poll lasts at most 100 ms, given in
        // microseconds: with 2000 ms left it is 100000. A poll that times out dispatches nothing
        // and still returns true, so the deadlines are looked at again on the next turn.
        const qint64 left = std::min(silence_.remainingTime(), longest_.remainingTime());
        if (left <= 0) return false;
        if (pa_mainloop_prepare(loop_, static_cast<int>(std::min<qint64>(left, 100) * 1000)) < 0 ||
            pa_mainloop_poll(loop_) < 0)
            return false;
        const int dispatched = pa_mainloop_dispatch(loop_);
        if (dispatched < 0) return false;
        if (dispatched > 0) silence_.setRemainingTime(silenceMilliseconds);
        return true;
    }

    static constexpr qint64 silenceMilliseconds = 2000;
    QDeadlineTimer silence_{silenceMilliseconds};
    // However much it answers, a connection is given up after this long.
    QDeadlineTimer longest_{15000};
    pa_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    bool ready_ = false;
};

// A copy of what is needed from libpulse's own structure, which is valid only during the callback.
// `found` stays false when the server knows no such sink.
struct SinkInfo {
    bool found = false;
    quint32 index = 0;
    QString name;
    pa_cvolume volume{};
    bool mute = false;
};

std::optional<QString> defaultSinkName(PulseConnection& connection) {
    std::optional<QString> name;
    auto* operation = pa_context_get_server_info(
        connection.context(),
        [](pa_context*, const pa_server_info* info, void* data) {
            // Without a default sink `name` stays empty although the exchange itself succeeded.
            if (info && info->default_sink_name)
                *static_cast<std::optional<QString>*>(data) = QString::fromUtf8(info->default_sink_name);
        },
        &name);
    if (!connection.wait(operation)) return std::nullopt;
    return name;
}

SinkInfo sinkInfo(PulseConnection& connection, const QString& name) {
    SinkInfo result;
    const QByteArray bytes = name.toUtf8();
    auto* operation = pa_context_get_sink_info_by_name(
        connection.context(), bytes.constData(),
        [](pa_context*, const pa_sink_info* info, int eol, void* data) {
            // The callback comes once with the sink and once more to end the list, then without
            // info; an unknown name brings only the ending call.
            if (eol || !info) return;
            auto* out = static_cast<SinkInfo*>(data);
            out->found = true;
            out->index = info->index;
            out->name = QString::fromUtf8(info->name);
            out->volume = info->volume;
            out->mute = info->mute != 0;
        },
        &result);
    if (!connection.wait(operation)) return {};
    return result;
}

struct Success {
    bool ok = false;
};

// An operation that is done only means that the server answered; `success` tells whether it did
// what was asked.
void noteSuccess(pa_context*, int success, void* data) { static_cast<Success*>(data)->ok = success != 0; }

bool setMute(PulseConnection& connection, const QByteArray& sink, bool mute) {
    Success success;
    auto* operation =
        pa_context_set_sink_mute_by_name(connection.context(), sink.constData(), mute ? 1 : 0, noteSuccess, &success);
    return connection.wait(operation) && success.ok;
}

}  // namespace

// Blocks until the connection is ready or given up, so it may take seconds when a server hangs.
bool PulseOutputVolume::serverReachable() { return PulseConnection().ready(); }

std::optional<OutputVolumeSnapshot> PulseOutputVolume::currentSnapshot() {
    PulseConnection connection;
    if (!connection.ready()) return std::nullopt;
    const auto name = defaultSinkName(connection);
    if (!name || name->isEmpty()) return std::nullopt;
    const SinkInfo info = sinkInfo(connection, *name);
    if (!info.found || info.volume.channels < 1) return std::nullopt;
    OutputVolumeSnapshot snapshot;
    snapshot.device = info.index;
    snapshot.uid = info.name;
    for (quint32 channel = 0; channel < info.volume.channels; ++channel) {
        // PA_VOLUME_NORM is 100 %. A stereo sink at 50 % and 150 % gives element 1 = 0.5 and
        // element 2 = 1.0; the shift by one leaves element 0 free for the whole device.
        const double value = static_cast<double>(info.volume.values[channel]) / PA_VOLUME_NORM;
        snapshot.volumes[channel + 1] = static_cast<float>(std::clamp(value, 0.0, 1.0));
    }
    snapshot.mutes[0] = info.mute;
    return snapshot;
}

bool PulseOutputVolume::apply(const OutputVolumeSnapshot& snapshot) {
    PulseConnection connection;
    if (!connection.ready()) return false;
    const auto name = defaultSinkName(connection);
    if (!name) return false;
    const SinkInfo info = sinkInfo(connection, *name);
    // Checked before anything is written: the default may have changed since the snapshot was
    // taken, and one device's levels must not land on another.
    if (!info.found || info.index != snapshot.device || info.name != snapshot.uid) return false;
    const QByteArray sink = info.name.toUtf8();
    // Muted before the volumes change, so a louder level is not heard first. A failure at any step
    // returns at once and leaves the earlier writes in place.
    for (const auto& [element, muted] : snapshot.mutes)
        if (muted && !setMute(connection, sink, true)) return false;
    if (!snapshot.volumes.empty()) {
        // Starting from the present volumes keeps the level of channels the snapshot does not
        // name.
        pa_cvolume volume = info.volume;
        for (const auto& [element, value] : snapshot.volumes) {
            // The map is ordered, so element 0 sets all channels before single ones override it:
            // {0: 0.5, 2: 1.0} on a stereo sink gives 0.5 and 1.0. Elements beyond the sink's
            // channels are skipped.
            if (element == 0) {
                pa_cvolume_set(&volume, volume.channels,
                               static_cast<pa_volume_t>(std::clamp(value, 0.0f, 1.0f) * PA_VOLUME_NORM));
            } else if (element <= volume.channels) {
                volume.values[element - 1] = static_cast<pa_volume_t>(std::clamp(value, 0.0f, 1.0f) * PA_VOLUME_NORM);
            }
        }
        Success success;
        auto* operation =
            pa_context_set_sink_volume_by_name(connection.context(), sink.constData(), &volume, noteSuccess, &success);
        if (!connection.wait(operation) || !success.ok) return false;
    }
    // Unmuted last, so sound comes back only at the restored level.
    for (const auto& [element, muted] : snapshot.mutes)
        if (!muted && !setMute(connection, sink, false)) return false;
    return true;
}

std::shared_ptr<OutputVolume> OutputVolume::system() {
    // One object can serve every caller, as it holds no state of its own.
    static const auto volume = std::make_shared<PulseOutputVolume>();
    return volume;
}

}  // namespace lumivex
