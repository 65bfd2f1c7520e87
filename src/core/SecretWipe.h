#pragma once

class QByteArray;
class QString;

// Releases a secret and, when this was the last reference to its buffer,
// overwrites the characters where they lie first: freed memory is not cleared
// by the allocator, and a crash dump holds it. A buffer still shared with other
// holders (implicit sharing) belongs to them too and is only released, so the
// caller releases the other copies it knows of first. A buffer the text does
// not own (literals, raw data) is only released.
void wipeSecret(QString &text);
void wipeSecret(QByteArray &bytes);
