#pragma once
#include <functional>
#include <string>

// The error box: an error that escapes a handler (a send, a hand-off, a timer, a Qt
// event) is shown with its text and the program goes on. By default it is a
// QMessageBox::critical on the UI thread (stderr when there is no QApplication);
// tests install their own sink.
void ShowError(const std::string& message);

using TErrorSink = std::function<void(const std::string&)>;
// Replaces the sink; returns the previous one. An empty sink restores the default.
TErrorSink SetErrorSink(TErrorSink sink);

// On the UI thread: whether an error box is open (its loop runs somewhere down the
// stack), and closing every open one, as when the program must end.
bool ErrorBoxOpen();
void DismissErrorBoxes();

// Runs fn; an exception that escapes it goes to the error box instead of the caller.
void Guarded(const std::function<void()>& fn);
