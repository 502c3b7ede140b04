#include "ErrorBox.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <exception>
#include <mutex>
#include <vector>

#include "Inbox.h"
#include "JpegDecoder.h"

namespace {
std::mutex g_mutex;
TErrorSink g_sink;
std::vector<QMessageBox*> g_openBoxes; // UI thread only

void DefaultSink(const std::string& message)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        std::fprintf(stderr, "quillane: %s\n", message.c_str());
        return;
    }
    // A message box may only be made on the UI thread; a worker hands it over.
    if (!IsUiThread()) {
        SendSync([&] { DefaultSink(message); });
        return;
    }
    // Owned by the active window, so it stays above a full-screen, stays-on-top one.
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Quillane"), QString::fromStdString(message),
                    QMessageBox::Ok, QApplication::activeWindow());
    g_openBoxes.push_back(&box);
    box.exec();
    std::erase(g_openBoxes, &box);
}
}

bool ErrorBoxOpen() { return !g_openBoxes.empty(); }

void DismissErrorBoxes()
{
    // Each box's own loop ends when control returns to it; the box itself goes then.
    for (QMessageBox* box : g_openBoxes)
        box->reject();
}

void ShowError(const std::string& message)
{
    TErrorSink sink;
    {
        std::lock_guard lock(g_mutex);
        sink = g_sink;
    }
    if (sink)
        sink(message);
    else
        DefaultSink(message);
}

TErrorSink SetErrorSink(TErrorSink sink)
{
    std::lock_guard lock(g_mutex);
    std::swap(g_sink, sink);
    return sink;
}

void Guarded(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const EJpegCancelled&) {
        // Given up because the program is ending: nothing to tell the user.
    } catch (const std::exception& e) {
        ShowError(e.what());
    } catch (...) {
        ShowError("Unknown error");
    }
}
