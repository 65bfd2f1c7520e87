/*
 * Pins down the AES block cipher and the protected secret text built on it. The cipher is first
 * checked against published vectors, then for how it treats lengths that are not whole blocks.
 * After that encryptSecret and decryptSecret run as a pair, and their output is peeled apart with
 * AES, MD5 and qCompress to fix the stored layout: Base64 around an outer cipher layer, which
 * holds an inner key and a compressed body encrypted with that key. Damaged texts are built with
 * the same layers, so the last tests can reach each stage of decryption.
 */
#include "AES.h"
#include "Deployment.h"
#include "SecretProtection.h"

#include <QCryptographicHash>
#include <QtTest>

namespace {

// Gives the 16 raw bytes of the digest, not hex text. AES gets a bare pointer without a length, so
// whatever is passed as a key must hold at least a full 16 bytes.
QByteArray md5(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
}

// Builds a protected text by hand from its layers, so that damaged inner
// layers can be produced under a valid outer layer.
QString wrap(QByteArray body, const QByteArray &innerKey, const QString &passphrase)
{
    // The inner layer comes first, then the key goes in front and the outer pass covers both. The
    // body must be a non-empty multiple of 16: encryptBlocks works in place and rounds other
    // lengths up, which would run past the end of the array, and it reads 0 as "measure the
    // string".
    AES(innerKey.constData()).encryptBlocks(body.data(), body.size());
    QByteArray buffer = innerKey + body;
    // The temporary digest lives until the end of this statement, so the key pointer stays valid
    // for the whole encryption.
    AES(md5(passphrase.toUtf8()).constData()).encryptBlocks(buffer.data(), buffer.size());
    return QString::fromLatin1(buffer.toBase64());
}

QByteArray padded(QByteArray bytes)
{
    // Fills up with zero bytes to the next full block: 19 bytes become 32, while 16 bytes or none
    // stay as they are.
    while (bytes.size() % 16)
        bytes.append('\0');
    return bytes;
}

} // namespace

// Qt Test calls each slot once per row of the slot with the same name plus _data, and fetches the
// columns by name.
class TestAes : public QObject
{
    Q_OBJECT

private slots:
    void standardVectors_data();
    void standardVectors();
    void blockLengths_data();
    void blockLengths();
    void zeroLengthMeansString_data();
    void zeroLengthMeansString();
    void blocksAreIndependent();
    void roundTrip_data();
    void roundTrip();
    void protectedTextLayers();
    void readsEarlierValues();
    void twoEncryptionsDiffer();
    void foreignCharactersAreSkipped();
    void unreadableInputGivesEmpty_data();
    void unreadableInputGivesEmpty();
};

void TestAes::standardVectors_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<QByteArray>("cipher");

    QTest::newRow("FIPS-197 C.1") << QByteArray::fromHex("000102030405060708090a0b0c0d0e0f")
                                  << QByteArray::fromHex("00112233445566778899aabbccddeeff")
                                  << QByteArray::fromHex("69c4e0d86a7b0430d8cdb78070b4c55a");
    QTest::newRow("FIPS-197 appendix B") << QByteArray::fromHex("2b7e151628aed2a6abf7158809cf4f3c")
                                         << QByteArray::fromHex("3243f6a8885a308d313198a2e0370734")
                                         << QByteArray::fromHex("3925841d02dc09fbdc118597196a0b32");
}

void TestAes::standardVectors()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, plain);
    QFETCH(QByteArray, cipher);

    AES aes(key.constData());
    // The copy shares its bytes with plain until data() detaches it, so plain is still intact for
    // the comparison after decryption.
    QByteArray buffer = plain;
    // encryptBlocks works in place and returns the number of bytes it covered, here one block.
    QCOMPARE(aes.encryptBlocks(buffer.data(), buffer.size()), 16);
    QCOMPARE(buffer.toHex(), cipher.toHex());
    QCOMPARE(aes.decryptBlocks(buffer.data(), buffer.size()), buffer.data());
    QCOMPARE(buffer.toHex(), plain.toHex());
}

void TestAes::blockLengths_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("covered");

    // A length is rounded up to whole blocks, so 17 covers 32 bytes, and a negative length covers
    // nothing. Zero is absent because it has a meaning of its own, tested in
    // zeroLengthMeansString.
    QTest::newRow("1 byte") << 1 << 16;
    QTest::newRow("15 bytes") << 15 << 16;
    QTest::newRow("one block") << 16 << 16;
    QTest::newRow("17 bytes") << 17 << 32;
    QTest::newRow("three blocks") << 48 << 48;
    QTest::newRow("negative") << -5 << 0;
}

void TestAes::blockLengths()
{
    QFETCH(int, length);
    QFETCH(int, covered);

    const QByteArray key = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");
    AES aes(key.constData());
    // With 64 bytes, at least one block lies beyond the longest covered range of 48 and shows any
    // write past it. The pattern steps by 7 modulo 256, so no two of the 64 bytes are equal and no
    // two blocks look alike.
    QByteArray original(64, '\0');
    for (int i = 0; i < original.size(); ++i)
        original[i] = char(i * 7 + 1);

    QByteArray buffer = original;
    QCOMPARE(aes.encryptBlocks(buffer.data(), length), covered);
    // Exactly the covered bytes change; the rest is left alone.
    QCOMPARE(buffer.mid(covered), original.mid(covered));
    // Compared block by block, since a single comparison of the whole range would pass even if
    // only one block had changed.
    for (int block = 0; block < covered; block += 16)
        QVERIFY(buffer.mid(block, 16) != original.mid(block, 16));

    // Gets the same raw length, not the covered one, so decryption has to round up just as
    // encryption did.
    aes.decryptBlocks(buffer.data(), length);
    QCOMPARE(buffer, original);
}

void TestAes::zeroLengthMeansString_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("covered");

    // The terminator counts: 15 characters and the null byte fill one block, 16 characters and the
    // null byte make 17 bytes and need two.
    QTest::newRow("empty string") << QByteArray() << 16;
    QTest::newRow("short string") << QByteArray("hello") << 16;
    QTest::newRow("15 characters and terminator") << QByteArray("abcdefghijklmno") << 16;
    QTest::newRow("16 characters and terminator") << QByteArray("abcdefghijklmnop") << 32;
}

void TestAes::zeroLengthMeansString()
{
    QFETCH(QByteArray, text);
    QFETCH(int, covered);

    const QByteArray key = md5("key");
    QByteArray buffer = text;
    // The explicit terminator ends the string scan, and the 48 filler bytes behind it show how far
    // the encryption reached.
    buffer.append('\0');
    buffer.append(QByteArray(48, 'x'));
    const QByteArray original = buffer;

    AES aes(key.constData());
    QCOMPARE(aes.encryptBlocks(buffer.data(), 0), covered);
    QCOMPARE(buffer.mid(covered), original.mid(covered));
    // The terminator is part of what was encrypted.
    QByteArray expected = original.left(covered);
    // Encrypting the same bytes with an explicit length must give the same result. For "hello" the
    // first block is the five letters, the terminator and ten filler bytes, so the rest of the
    // block is encrypted as found, not cleared.
    aes.encryptBlocks(expected.data(), covered);
    QCOMPARE(buffer.left(covered), expected);

    // Decryption with length 0 does nothing.
    const QByteArray encrypted = buffer;
    aes.decryptBlocks(buffer.data(), 0);
    QCOMPARE(buffer, encrypted);
}

void TestAes::blocksAreIndependent()
{
    const QByteArray key = md5("ecb");
    AES aes(key.constData());
    QByteArray block = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    QByteArray twice = block + block;
    aes.encryptBlocks(block.data(), 16);
    aes.encryptBlocks(twice.data(), 32);
    // By now block holds cipher text, so the right side is one cipher block written twice. Any
    // chaining between blocks would make the second half of twice differ.
    QCOMPARE(twice, block + block);
}

void TestAes::roundTrip_data()
{
    QTest::addColumn<QByteArray>("secret");

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("one character") << QByteArray("x");
    QTest::newRow("ASCII password") << QByteArray("s3cret pass");
    QTest::newRow("non-ASCII UTF-8") << QStringLiteral("密码 pässwörd").toUtf8();
    QTest::newRow("long, barely compressible")
        << QCryptographicHash::hash("seed", QCryptographicHash::Sha512).repeated(5);
}

void TestAes::roundTrip()
{
    QFETCH(QByteArray, secret);

    const QString text = encryptSecret(secret);
    QCOMPARE(decryptSecret(text), secret);
    QVERIFY(!text.contains(QLatin1Char('\n')));

    // Strict decoding refuses foreign characters, and encoding the result again must reproduce the
    // text, so the output is plain Base64 in its usual form.
    const QByteArray decoded
        = QByteArray::fromBase64(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    QCOMPARE(decoded.toBase64(), text.toLatin1());
    // Even an empty secret takes 32 bytes: 16 for the inner key and at least one block of body.
    QVERIFY(decoded.size() >= 32);
    QCOMPARE(decoded.size() % 16, 0);

    // The one-argument forms use the configured passphrase.
    QCOMPARE(decryptSecret(text, Deployment::get().secretPassphrase), secret);
    QCOMPARE(decryptSecret(encryptSecret(secret, QStringLiteral("other")), QStringLiteral("other")), secret);
}

void TestAes::protectedTextLayers()
{
    const QByteArray secret = QStringLiteral("Pa55 wörd").toUtf8();
    const QString text = encryptSecret(secret, QStringLiteral("kelpo"));

    QByteArray buffer = QByteArray::fromBase64(text.toLatin1());
    // The layers come off in reverse order: the digest of the passphrase opens the whole buffer,
    // and the first 16 bytes then serve as the key for the rest.
    AES(md5("kelpo").constData()).decryptBlocks(buffer.data(), buffer.size());
    const QByteArray innerKey = buffer.left(16);
    QCOMPARE(innerKey.size(), 16);

    QByteArray body = buffer.mid(16);
    AES(innerKey.constData()).decryptBlocks(body.data(), body.size());
    const QByteArray compressed = qCompress(secret, 9);
    // Integer division rounds up to whole blocks: 30 compressed bytes give 45 / 16 = 2 blocks,
    // that is 32 bytes. Only the bytes before the padding are compared next.
    QCOMPARE(body.size(), (compressed.size() + 15) / 16 * 16);
    QCOMPARE(body.left(compressed.size()).toHex(), compressed.toHex());

    // The inner key comes from the system's random source: a second text of the
    // same secret carries another key.
    QByteArray second = QByteArray::fromBase64(encryptSecret(secret, QStringLiteral("kelpo")).toLatin1());
    AES(md5("kelpo").constData()).decryptBlocks(second.data(), second.size());
    QVERIFY(second.left(16) != innerKey);
}

void TestAes::readsEarlierValues()
{
    // Stored by an earlier installation (inner key: MD5 of the decimal text of a
    // pseudo-random number), made with another AES implementation.
    const QString stored = QStringLiteral("iCMwOt7WakBLI30GuoG9+yuYwCOzKHMs9L3C2OLhMOeFleqeQjQ8Y/cWxCnnlswV");
    QCOMPARE(decryptSecret(stored, QStringLiteral("kelpo")), QStringLiteral("记住 me 1").toUtf8());
    // A wrong passphrase has to end in an empty result, not in garbled bytes.
    QCOMPARE(decryptSecret(stored, QStringLiteral("other")), QByteArray());
}

void TestAes::twoEncryptionsDiffer()
{
    const QByteArray secret("same password");
    const QString first = encryptSecret(secret);
    const QString second = encryptSecret(secret);
    QVERIFY(first != second);
    QCOMPARE(decryptSecret(first), secret);
    QCOMPARE(decryptSecret(second), secret);
}

void TestAes::foreignCharactersAreSkipped()
{
    const QByteArray secret("spaced out");
    QString text = encryptSecret(secret);
    // The later position is filled first so that the second insertion does not shift it. Newline,
    // blank and asterisk are all outside the Base64 alphabet.
    text.insert(8, QStringLiteral("\n"));
    text.insert(3, QStringLiteral(" *"));
    QCOMPARE(decryptSecret(text), secret);
}

void TestAes::unreadableInputGivesEmpty_data()
{
    QTest::addColumn<QString>("text");

    const QString kelpo = QStringLiteral("kelpo");
    // Made with the passphrase the test decrypts with, so the rows derived from it fail through
    // their damage alone.
    const QString valid = encryptSecret("a password", kelpo);
    const QByteArray innerKey = md5("inner");

    QTest::newRow("empty") << QString();
    QTest::newRow("five characters") << QStringLiteral("QUJDRA");
    QTest::newRow("five characters, no padding") << QStringLiteral("QUJDR");
    QTest::newRow("one block") << QString::fromLatin1(QByteArray(16, 'k').toBase64());
    QTest::newRow("20 bytes") << QString::fromLatin1(QByteArray(20, 'k').toBase64());
    QTest::newRow("33 bytes") << QString::fromLatin1(QByteArray(33, 'k').toBase64());
    // The valid text has 64 characters for 48 bytes. Its first 60 give 45 bytes and the appended
    // group gives two more, one short of three blocks.
    QTest::newRow("47 bytes") << QString::fromLatin1(valid.toLatin1().left(60) + "AAA=");
    QTest::newRow("another passphrase") << encryptSecret("a password", QStringLiteral("other"));
    QTest::newRow("random blocks") << QString::fromLatin1(md5("noise").repeated(4).toBase64());
    // Characters 10 to 13 fall within the first 16 bytes, where the encrypted inner key sits, so
    // the key comes out wrong and the whole body with it.
    QTest::newRow("damaged in the middle") << QString(valid).replace(10, 4, QStringLiteral("AAAA"));
    QTest::newRow("last block cut") << valid.left(valid.size() - 24);
    // qCompress puts the uncompressed size in front as four big-endian bytes. mid(4) drops the
    // real one, so a forged size stands before a genuine stream.
    QTest::newRow("length header claims 4 GiB")
        << wrap(padded(QByteArray::fromHex("ffffffff") + qCompress("x", 9).mid(4)), innerKey, kelpo);
    // 0x7ff00000 is 2146435072, which still fits a signed 32-bit integer, so a check for negative
    // sizes would not catch it. The 2000 zero bytes make the input long as well.
    QTest::newRow("length header claims nearly 2 GiB over a long stream")
        << wrap(padded(QByteArray::fromHex("7ff00000") + qCompress(QByteArray(4000, 'q'), 9).mid(4)
                       + QByteArray(2000, '\0')),
                innerKey, kelpo);
    QTest::newRow("length header only") << wrap(padded(QByteArray::fromHex("00000009")), innerKey, kelpo);
    QTest::newRow("stream is not zlib")
        << wrap(padded(QByteArray::fromHex("00000004") + "not zlib at all"), innerKey, kelpo);
}

void TestAes::unreadableInputGivesEmpty()
{
    QFETCH(QString, text);
    // Empty is the one failure signal looked at here, and a stored empty secret decrypts to the
    // same value, so a caller cannot tell the two apart by the result.
    QVERIFY(decryptSecret(text, QStringLiteral("kelpo")).isEmpty());
}

QTEST_GUILESS_MAIN(TestAes)
#include "tst_aes.moc"
