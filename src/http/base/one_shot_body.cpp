/*
 * Presents a queue of byte blocks and open files as one sequential device. Appending adds to the
 * total size, and readData walks the pieces in order, keeping one position per piece and one for
 * the whole body.
 */
#include "http/base/one_shot_body.h"

#include <algorithm>
#include <cstring>

namespace vx {

OneShotBody::OneShotBody()
{
    open(QIODevice::ReadOnly);
}

OneShotBody::OneShotBody(QByteArray bytes)
    : OneShotBody()
{
    appendBytes(std::move(bytes));
}

OneShotBody::~OneShotBody() = default;

void OneShotBody::appendBytes(QByteArray bytes)
{
    Piece piece;
    piece.size = bytes.size();
    piece.bytes = std::move(bytes);
    _size += piece.size;
    _pieces.push_back(std::move(piece));
}

void OneShotBody::appendFile(std::unique_ptr<QFile> file)
{
    Piece piece;
    // Counts from the file's present position. The size is fixed now, so bytes added to the file
    // later are not sent.
    piece.size = file->size() - file->pos();
    piece.file = std::move(file);
    _size += piece.size;
    _pieces.push_back(std::move(piece));
}

qint64 OneShotBody::bytesAvailable() const
{
    // _read counts what readData has handed over, part of which may still sit in QIODevice's own
    // buffer. With 100 bytes in all, 60 handed over and 10 of them consumed, this gives 40 + 50 =
    // 90.
    return _size - _read + QIODevice::bytesAvailable();
}

bool OneShotBody::atEnd() const
{
    return bytesAvailable() <= 0;
}

qint64 OneShotBody::readData(char *data, qint64 maxSize)
{
    qint64 total = 0;
    while (total < maxSize && _current < _pieces.size()) {
        Piece &piece = _pieces[_current];
        const qint64 wanted = std::min(maxSize - total, piece.size - piece.read);
        qint64 got = 0;
        if (piece.file) {
            got = piece.file->read(data + total, wanted);
            if (got < 0) {
                setErrorString(piece.file->errorString());
                return total > 0 ? total : -1;
            }
            // A file that shrank: it ends here.
            if (got == 0 && wanted > 0)
                piece.size = piece.read;
        } else {
            std::memcpy(data + total, piece.bytes.constData() + piece.read, size_t(wanted));
            got = wanted;
        }
        piece.read += got;
        total += got;
        // An empty piece is passed over here too: it wants 0 bytes and counts as finished at once.
        if (piece.read >= piece.size)
            ++_current;
    }
    _read += total;
    return total;
}

} // namespace vx
