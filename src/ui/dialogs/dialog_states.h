#pragma once

#include "services/notices.h"
#include "ui/dialogs/dialog_service.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace vx {

// The state every modal dialog keeps: whether its work runs (its controls are off meanwhile).
// `closeRequested` asks the dialog's view to close it.
class DialogState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Dialog states are made with their dialogs")
    Q_PROPERTY(bool processing READ processing NOTIFY processingChanged)
public:
    explicit DialogState(QObject *parent = nullptr);

    bool processing() const { return _processing; }
    Q_INVOKABLE void setProcessing(bool processing = true);

Q_SIGNALS:
    void processingChanged();
    void closeRequested();

private:
    bool _processing = false;
};

// The text cut to `maxLength` characters (grapheme clusters: a character is never split).
QString cutToLength(const QString &text, int maxLength);

// A dialog around one text field of at most 50 characters, valid while the text is not blank.
class AddDialogState : public vx::DialogState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Dialog states are made with their dialogs")
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(bool isValid READ isValid NOTIFY textChanged)
    Q_PROPERTY(int maxLength READ maxLength CONSTANT)
public:
    static constexpr int kMaxLength = 50;

    explicit AddDialogState(QObject *parent = nullptr);

    QString text() const { return _text; }
    // Longer input is cut.
    void setText(const QString &text);
    bool isValid() const { return !_text.trimmed().isEmpty(); }
    int maxLength() const { return kMaxLength; }

Q_SIGNALS:
    void textChanged();

private:
    QString _text;
};

// Asks for the reason of a complaint. "Report" shows while the reason is not blank; pressing it
// hands the reason as typed to the sender with a success callback (closes the dialog) and a
// failure callback (the dialog is usable again). While a report is being sent Report takes no
// press, whatever is typed meanwhile.
class ReportContactDialogState : public vx::AddDialogState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the notices when a report is asked for")
    Q_PROPERTY(bool reportShown READ reportShown NOTIFY textChanged)
public:
    explicit ReportContactDialogState(ReportContactCallback onReport, QObject *parent = nullptr);

    bool reportShown() const { return isValid(); }
    Q_INVOKABLE void report();

private:
    ReportContactCallback _onReport;
};

// A question with a confirm button and Cancel. Confirming sets the dialog processing and hands
// the caller a completion callback that closes it; a second press meanwhile does nothing.
class ConfirmationDialogState : public vx::DialogState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the caller that asks")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString subTitle READ subTitle CONSTANT)
    Q_PROPERTY(QString confirmText READ confirmLabel CONSTANT)
    Q_PROPERTY(int maxLines READ maxLines CONSTANT)
public:
    using OnConfirm = std::function<void(std::function<void()> done)>;

    ConfirmationDialogState(QString title, QString subTitle, QString confirmText, int maxLines,
                            OnConfirm onConfirm, QObject *parent = nullptr);

    QString title() const { return _title; }
    QString subTitle() const { return _subTitle; }
    // The confirm button's text, or "Remove" when none was given.
    QString confirmLabel() const;
    int maxLines() const { return _maxLines; }
    Q_INVOKABLE void confirm();

private:
    QString _title;
    QString _subTitle;
    QString _confirmText;
    int _maxLines;
    OnConfirm _onConfirm;
};

// Opens the update feed of the deployment in the desktop's browser: the program has no store
// listing on Linux.
class UpdatePage : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit UpdatePage(QObject *parent = nullptr);
    // False when the desktop could not open it (nothing else happens then).
    Q_INVOKABLE static bool open();
};

// The requests of the standard dialogs, for DialogService::showVxDialog.
DialogRequest notAvailableFeatureRequest();
DialogRequest notAvailableFunctionRequest();
DialogRequest reportContactRequest(ReportContactDialogState *state);
DialogRequest confirmationRequest(ConfirmationDialogState *state);

} // namespace vx
