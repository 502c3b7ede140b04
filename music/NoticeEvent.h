#pragma once
#include <QEvent>

// The event a notify sink posts to its window.
const QEvent::Type NoticeEventType = QEvent::Type(QEvent::User + 78);
