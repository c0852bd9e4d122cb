#pragma once

#include "app/assistant/SpeechEngine.h"
#include "platform/core/Result.h"

#include <functional>

namespace quillane {

// A recogniser made at the first question a dictation asks, so that its libraries are loaded only
// by those who dictate. One that can't be made says why in loadFailure, where each dictation asks
// for it again: a part mended (an upgrade finished, a copy made whole) is used without a restart.
class LazySpeechEngine final : public SpeechEngine
{
    Q_OBJECT

public:
    // The engine made, owned from then on; or why there is none. Asked until it is made, once a
    // dictation.
    using Maker = std::function<Result<SpeechEngine *, QString>()>;

    explicit LazySpeechEngine(Maker make, QObject *parent = nullptr);

    std::optional<QString> loadFailure() override;
    std::optional<QLocale> supportedLocale(const QLocale &locale) override;
    AssetStatus assetStatus(const QLocale &locale) override;
    void downloadAssets(const QLocale &locale, std::function<void(double)> progress,
                        std::function<void(std::optional<QString>)> done) override;
    std::optional<AudioFormat> audioFormat() override;
    void prepare(const QLocale &locale, std::function<void(std::optional<QString>)> done) override;
    std::optional<QString> begin(quint64 session) override;
    void feed(quint64 session, AudioBuffer buffer) override;
    void finish(quint64 session) override;
    void cancel(quint64 session) override;

private:
    SpeechEngine *engine();
    void failLater(std::function<void(std::optional<QString>)> done);

    Maker m_make;
    bool m_asked = false;
    SpeechEngine *m_engine = nullptr; // a child of this one
    QString m_failure;
};

} // namespace quillane
