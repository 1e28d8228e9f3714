#pragma once
// A web page as plain text, the way the folder listings are read: each table
// row is one line with its non-blank cells joined by a TAB, each heading and
// paragraph is a line of its own with an empty line before and after it, and
// icons, scripts, styles and the page head are dropped. Lines are separated
// by CR LF; entities are decoded.
#include "net.h"
#include <QString>
#include <QtGlobal>

QString HtmlToText(const QString &html);

// Decodes character references (&amp; &lt; &#233; &#xE9; ...). &nbsp; becomes
// an ordinary blank.
QString DecodeHtmlEntities(const QString &text);

// The visible text of a fetched page: HtmlToText for HTML, and for a plain
// text answer its own lines, separated by CR LF.
QString PageToText(const QString &body, const QString &contentType);

// The size cap of a fetched page: a folder listing of some hundred thousand
// entries.
constexpr qint64 kPageTextMaxBytes = 64ll * 1024 * 1024;

// Fetches an http/https address (agent "QZ0QZ", fresh copy, time-outs, size
// cap) and returns PageToText of the answer; "" when nothing was answered.
// An error page the server sends is returned as its text; a page longer than
// the cap is returned up to its last whole line before the cap. `status`,
// when given, receives the answer's HTTP status (0: no answer came). A step
// of a flow (flow.h).
flow::Task<QString> HttpGetText(QString address, long *status = nullptr);
// The text HttpGetText gives for a read's result.
QString PageTextOf(const net::HttpResult &r, const QString &address);
