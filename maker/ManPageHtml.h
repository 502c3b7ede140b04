#pragma once
#include <QString>

// A manual page's source (the few man(7) macros and escapes our pages use: .TH .SH .SS
// .PP .TP .br, .B .I and their alternating forms, \fB-style fonts, \(xx and \[uXXXX]
// characters) as HTML for a text browser, so the window shows the same manual as man(1).
QString ManPageToHtml(const QString& roff);
