#pragma once

#include "platform/media/SpeechSynthesizer.h"

#include <functional>
#include <memory>

namespace lumivex {

// The speech engine, opened at its first use: opening it can wait seconds for the speech server,
// which must not hold up the launch.
class LazySpeechSynthesizer final : public SpeechSynthesizer {
public:
    using Factory = std::function<std::shared_ptr<SpeechSynthesizer>()>;

    explicit LazySpeechSynthesizer(Factory factory) : factory_(std::move(factory)) {}

    QList<SpeechVoice> voices() override { return engine().voices(); }
    std::optional<SpeechVoice> defaultVoice(const QString& language) override { return engine().defaultVoice(language); }
    double minimumRate() const override { return engine().minimumRate(); }
    double maximumRate() const override { return engine().maximumRate(); }
    double defaultRate() const override { return engine().defaultRate(); }
    bool speak(const SpeechUtterance& utterance) override { return engine().speak(utterance); }
    void stop() override {
        if (engine_) engine_->stop();
    }
    bool isSpeaking() const override { return engine_ && engine_->isSpeaking(); }
    // Passed on, not left to the default (begun while speaking): a break's text still waiting for the
    // engine when its break ends is let go of, and said so, only when this answers false.
    bool hasBegun() const override { return engine_ && engine_->hasBegun(); }
    QString errorString() const override { return engine_ ? engine_->errorString() : QString(); }
    // Asking opens the engine: whoever waits for the voices wants it open, and it opens on its own thread.
    bool isReady() const override { return engine().isReady(); }
    void whenReady(std::function<void()> ready) override { engine().whenReady(std::move(ready)); }

private:
    SpeechSynthesizer& engine() const {
        if (!engine_) {
            engine_ = factory_();
            engine_->onFinished = [this] {
                if (onFinished) onFinished();
            };
        }
        return *engine_;
    }

    Factory factory_;
    mutable std::shared_ptr<SpeechSynthesizer> engine_;
};

}  // namespace lumivex
