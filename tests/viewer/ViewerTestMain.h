/*
 * Defines the main that each viewer test binary ends with. TMPDIR is pointed at a fresh temporary
 * directory before QApplication is made, so the album's extracted music lands there. The inbox
 * starts after the application and is shut down after the tests, before the application and the
 * directory are destroyed.
 */
#pragma once
// A gtest main for the viewer's tests: a private temporary directory (the album's music
// is extracted there), then the QApplication and the inbox.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>

#include "Inbox.h"

// tempDir is declared first, so it is destroyed last and outlives every test; the exit code is the
// one RUN_ALL_TESTS gives.
#define QUILLANE_VIEWER_TEST_MAIN                                                                \
    int main(int argc, char** argv)                                                              \
    {                                                                                            \
        QTemporaryDir tempDir;                                                                   \
        setenv("TMPDIR", tempDir.path().toLocal8Bit().constData(), 1);                           \
        QApplication app(argc, argv);                                                            \
        InitInbox();                                                                             \
        ::testing::InitGoogleTest(&argc, argv);                                                  \
        const int rc = RUN_ALL_TESTS();                                                          \
        ShutdownInbox();                                                                         \
        return rc;                                                                               \
    }
