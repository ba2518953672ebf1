#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace vx {

// What a caller gives an image editor: the picked file, what receives the result (the bytes and,
// from the avatar editor, the name of a new avatar file), the crop frame's ratio (width / height;
// none: free) and a directory the own-profile editor carries along.
struct ImageEditorParams
{
    using UploadHandler = std::function<void(QByteArray image, std::optional<QString> fileName)>;

    std::optional<QString> file;
    UploadHandler uploadHandler;
    std::optional<double> cropAspectRatio;
    std::optional<QString> directoryPath;

    // The same record with another handler; none keeps this one.
    ImageEditorParams copy(UploadHandler handler = {}) const;
};

// The edit as the crop view holds it, in the coordinates of the source image: the rotation in
// degrees, the mirror flags (flipY: left to right, flipX: top to bottom) and the crop frame.
struct ImageEdit
{
    double rotation = 0;
    bool flipX = false;
    bool flipY = false;
    QRectF crop;

    bool operator==(const ImageEdit &) const = default;
};

// The first crop frame: the largest of that ratio (none: the whole image) centred on the image.
QRectF initialCropRect(QSizeF image, std::optional<double> ratio);
// The edit applied in a fixed order: crop (the frame truncated to whole pixels, only when it is
// not the whole image), then flip, then rotate (truncated to whole degrees, none for a whole
// turn).
QImage renderEdit(const QImage &source, const ImageEdit &edit);
// renderEdit of the decoded bytes written as PNG to a new file named by a version-1 UUID in
// `directory` (made when missing); gives its path. Throws ImageFormatException for bytes that
// are no image, FileSystemException when the file cannot be written.
QCoro::Task<QString> writeEditedImage(QByteArray source, ImageEdit edit, QString directory);

// One editor dialog: the image in its crop view, the five buttons and the result. "Done" renders
// the edit into the cache's "images" directory and hands it to the caller's upload handler; the
// editor never closes itself (the handler closes it), and it renders at most once.
class ImageEditorState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Editors are opened by their callers")
    Q_PROPERTY(bool isAvatar READ isAvatar CONSTANT)
    Q_PROPERTY(bool hasFile READ hasFile CONSTANT)
    Q_PROPERTY(QUrl fileUrl READ fileUrl CONSTANT)
    // The file is there but holds no image the program can decode.
    Q_PROPERTY(bool undecodable READ undecodable CONSTANT)
    Q_PROPERTY(QSizeF imageSize READ imageSize CONSTANT)
    // 0: a free frame.
    Q_PROPERTY(double cropAspectRatio READ cropAspectRatioOrZero CONSTANT)
    Q_PROPERTY(QRectF crop READ crop NOTIFY editChanged)
    Q_PROPERTY(double rotation READ rotation NOTIFY editChanged)
    Q_PROPERTY(bool flipX READ flipX NOTIFY editChanged)
    Q_PROPERTY(bool flipY READ flipY NOTIFY editChanged)
    Q_PROPERTY(double zoom READ zoom NOTIFY editChanged)
    Q_PROPERTY(bool processing READ processing NOTIFY processingChanged)
    // The window's width in logical pixels: the photo editor's result with a ratio is at most so
    // wide.
    Q_PROPERTY(double windowWidth READ windowWidth WRITE setWindowWidth NOTIFY windowWidthChanged)
public:
    enum class Kind { Avatar, Photo };
    static constexpr int kAvatarWidth = 400;
    static constexpr double kMaxZoom = 8;
    static constexpr double kMinCropSide = 20;

    struct Environment
    {
        // Where the rendered PNG files go ("images" under the cache directory).
        QString imagesDirectory;
        // The application data directory, looked up once for the avatar file name.
        std::function<QCoro::Task<QString>()> dataDirectory;
    };

    // The directories of the running program.
    static Environment programEnvironment();

    ImageEditorState(Kind kind, ImageEditorParams params, Environment environment,
                     QObject *parent = nullptr);

    bool isAvatar() const { return _kind == Kind::Avatar; }
    bool hasFile() const { return _params.file.has_value() && !_params.file->isEmpty(); }
    QUrl fileUrl() const;
    bool undecodable() const { return hasFile() && _imageSize.isEmpty(); }
    QSizeF imageSize() const { return _imageSize; }
    std::optional<double> cropAspectRatio() const;
    double cropAspectRatioOrZero() const { return cropAspectRatio().value_or(0); }
    const ImageEdit &edit() const { return _edit; }
    QRectF crop() const { return _edit.crop; }
    double rotation() const { return _edit.rotation; }
    bool flipX() const { return _edit.flipX; }
    bool flipY() const { return _edit.flipY; }
    double zoom() const { return _zoom; }
    bool processing() const { return _processing; }
    double windowWidth() const { return _windowWidth; }
    void setWindowWidth(double width);

    // The buttons; without an image they do nothing.
    // Left to right as the image is seen: after a quarter turn that is the source's top to bottom.
    Q_INVOKABLE void mirror();
    Q_INVOKABLE void rotateLeft();
    Q_INVOKABLE void rotateRight();
    // Back to the first frame, zoom, rotation and mirroring.
    Q_INVOKABLE void restore();
    // "Done": renders, reduces and hands the result over; once.
    Q_INVOKABLE void done();

    // The crop view: a corner (0 top left, 1 top right, 2 bottom right, 3 bottom left) dragged to
    // `point` of the source image, keeping the ratio; the frame moved by `delta`; the zoom times
    // `factor`, between 1 and 8. The frame stays inside the image.
    Q_INVOKABLE void moveCorner(int corner, QPointF point);
    Q_INVOKABLE void moveCrop(QPointF delta);
    Q_INVOKABLE void zoomBy(double factor);

    // The task behind done(), for callers that wait.
    QCoro::Task<> completeEdit();

Q_SIGNALS:
    void editChanged();
    void processingChanged();
    void windowWidthChanged();
    // The edit could not be rendered; the editor stays open and closable.
    void failed(const QString &message);

private:
    bool editable() const { return hasFile() && !undecodable() && !_processing; }
    void setEdit(ImageEdit edit);

    Kind _kind;
    ImageEditorParams _params;
    Environment _environment;
    QSizeF _imageSize;
    ImageEdit _edit;
    double _zoom = 1;
    bool _processing = false;
    double _windowWidth = 0;
    std::optional<QString> _avatarDirectory;
};

// Opens the editor as one of the program's dialogs; its state lives until the dialog ends (the
// upload handler closes it by popping the root navigator).
QCoro::Task<> showImageEditor(ImageEditorState::Kind kind, ImageEditorParams params);

} // namespace vx
