#pragma once
// Access letters of menu entries and buttons: the letter a clerk types with Alt (in a menu,
// alone) is underlined in the caption. Captions that the logic owns get theirs here, so that the
// logic's texts stay plain.

#include <QChar>
#include <QString>

namespace tt {

// The caption with its first `letter` (either case) marked as the access letter; an '&' of the
// caption itself is kept as text. Without that letter the caption is only escaped.
QString withAccessKey(const QString& caption, QChar letter);
// The caption as it reads: the access letter's mark removed, "&&" read as '&'.
QString withoutAccessKey(const QString& text);
// The access letter of a caption (upper case), or a null QChar when it has none.
QChar accessKey(const QString& text);

}  // namespace tt
