#pragma once

class QByteArray;
class QString;

// Overwrites the characters of a secret where they lie, then releases the
// buffer. Copies made by assignment share that buffer (implicit sharing), so
// they read as zeros afterwards too; a buffer the text does not own (literals,
// raw data) is only released. Freed memory is not cleared by the allocator, and
// a crash dump holds it.
void wipeSecret(QString &text);
void wipeSecret(QByteArray &bytes);
