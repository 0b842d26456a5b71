// A stand-in for the web module: mapping it takes a while, as the engine's libraries do, and it
// tells on which thread it was mapped, the engine started and each view made.
#include "themes/content/WebDocumentView.h"
#include "themes/content/WebView.h"

#include <QWidget>

#include <atomic>
#include <chrono>
#include <thread>

#include <sys/syscall.h>
#include <unistd.h>

namespace {

long threadId() { return long(::syscall(SYS_gettid)); }

class StandInView final : public lumivex::WebDocumentView {
public:
    QWidget* widget() override { return &widget_; }
    void setCallbacks(Callbacks) override {}
    void loadHtml(const QString&, const QUrl&) override {}
    void loadRemote(const QUrl&) override {}
    void stop() override {}

private:
    QWidget widget_;
};

}  // namespace

extern "C" {
Q_DECL_EXPORT std::atomic<long> lumivexTestMappedOn{0};
Q_DECL_EXPORT std::atomic<long> lumivexTestStartedOn{0};
Q_DECL_EXPORT std::atomic<int> lumivexTestEngineStarts{0};
Q_DECL_EXPORT std::atomic<int> lumivexTestViewsMade{0};

Q_DECL_EXPORT void lumivexStartWebDocumentEngine() {
    lumivexTestStartedOn = threadId();
    ++lumivexTestEngineStarts;
}

Q_DECL_EXPORT lumivex::WebDocumentView* lumivexCreateWebDocumentView(const lumivex::WebViewEnvironment*) {
    ++lumivexTestViewsMade;
    return new StandInView;
}
}

__attribute__((constructor)) static void mapped() {
    lumivexTestMappedOn = threadId();
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
}
