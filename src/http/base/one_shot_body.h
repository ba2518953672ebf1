#pragma once

#include <QFile>
#include <QIODevice>

#include <memory>
#include <vector>

namespace vx {

// A request body that Qt's HTTP layer can read exactly once. It quietly sends a request again
// when the connection closes before the answer, as long as it can rewind the body; a POST must
// never reach the server twice, so this body cannot be rewound. Our own retries build a new one.
class OneShotBody : public QIODevice
{
    Q_OBJECT
public:
    OneShotBody();
    explicit OneShotBody(QByteArray bytes);
    ~OneShotBody() override;

    // Pieces are read in the order they were added; files are read from where they stand.
    void appendBytes(QByteArray bytes);
    void appendFile(std::unique_ptr<QFile> file);

    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    qint64 size() const override { return _size; }
    qint64 bytesAvailable() const override;
    bool atEnd() const override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    struct Piece
    {
        QByteArray bytes;
        std::unique_ptr<QFile> file;
        qint64 size = 0;
        qint64 read = 0;
    };
    std::vector<Piece> _pieces;
    std::size_t _current = 0;
    qint64 _size = 0;
    qint64 _read = 0;
};

// A body with the headers it needs.
struct HttpBody
{
    std::unique_ptr<OneShotBody> device;
    QByteArray contentType;
};

} // namespace vx
