#pragma once

#include <QByteArray>
#include <QString>

// The backslash escapes a person types for bytes (--macro) and reads them as: \r, \n, \t, \e,
// \\ and \xHH. Both directions come from one table, so what is shown reads back as the same bytes.
namespace ByteEscapes {

// The UTF-8 bytes of text with its escapes replaced. False, leaving bytes alone, for a text that
// ends in a lone backslash, has an unknown escape or \x without two hex digits after it.
bool parse(const QString &text, QByteArray *bytes);
// text with each control character, DEL and backslash as its escape: by its letter where it has
// one, else \xHH. Everything else stays as it is.
QString visible(const QString &text);

} // namespace ByteEscapes
