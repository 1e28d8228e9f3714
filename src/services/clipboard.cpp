/*
 * Moves text and pictures through the system clipboard and asks questions in a modal box, with a
 * quiet fallback where the program runs without a GUI. A picture is taken as encoded file bytes
 * first and goes to the picture decoder; only when no such bytes are offered are ready pixels
 * used, and these are at most scaled. Message boxes work with small answer numbers, which
 * PopupAnswers lists for a type and buttonFor turns into Qt's buttons.
 */
#include "clipboard.h"

#include "picturewaiting.h"
#include "picturework.h"

#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>

namespace {

// The clipboard belongs to QGuiApplication. Under a plain QCoreApplication, or with no application
// at all, the cast gives null and callers return before touching it.
bool haveGui()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

// PopupMessage uses this mapping both to add the buttons and to find the number of the one
// pressed, so two answers must not share a button.
QMessageBox::StandardButton buttonFor(int answer)
{
    switch (answer) {
    case 1: return QMessageBox::Ok;
    case 2: return QMessageBox::Cancel;
    case 3: return QMessageBox::Abort;
    case 4: return QMessageBox::Retry;
    case 5: return QMessageBox::Ignore;
    case 6: return QMessageBox::Yes;
    case 7: return QMessageBox::No;
    }
    return QMessageBox::Ok;
}

} // namespace

QString GetClipboardUnicodeText()
{
    if (!haveGui())
        return QString();
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasText())
        return QString();
    return data->text();
}

bool SetClipboardUnicodeText(const QString &text)
{
    if (!haveGui())
        return false;
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (text.isEmpty()) {
        clipboard->clear();
        return false;
    }
    clipboard->setText(text);
    // setText() reports no result, so the text is read back to learn whether it was taken.
    return clipboard->text() == text;
}

bool ClipboardHasPicture()
{
    if (!haveGui())
        return false;
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        return false;
    if (data->hasImage())
        return true;
    for (const QString &format : data->formats())
        if (format.startsWith(QLatin1String("image/")))
            return true;
    return false;
}

flow::Task<DecodedPicture> ClipboardPicture(QSize box)
{
    DecodedPicture out;
    out.fault = PictureFault::NotAPicture;
    if (!haveGui())
        co_return out;
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        co_return out;
    // The bytes of a picture file, in the formats programs offer them; the
    // clipboard's own conversion would decode them here, without limits.
    static const char *const kFormats[] = {"image/png", "image/jpeg", "image/jpg", "image/bmp",
                                           "image/gif", "image/jp2", "image/tiff", "image/webp"};
    QByteArray bytes;
    // The order is the preference: a clipboard offering both PNG and BMP is read as PNG. A format
    // that is listed but delivers no bytes is passed over.
    for (const char *format : kFormats) {
        if (data->hasFormat(QLatin1String(format))) {
            bytes = data->data(QLatin1String(format));
            if (!bytes.isEmpty())
                break;
        }
    }
    // Other image types are tried in the order in which the clipboard lists them.
    if (bytes.isEmpty()) {
        for (const QString &format : data->formats()) {
            if (format.startsWith(QLatin1String("image/"))) {
                bytes = data->data(format);
                if (!bytes.isEmpty())
                    break;
            }
        }
    }
    if (!bytes.isEmpty()) {
        // The request holds its own bytes. The clipboard may change while the decode is awaited,
        // so the mime data pointer must not be used after that.
        PictureRequest request;
        request.bytes = bytes;
        request.path = QStringLiteral("clipboard");
        request.box = box;
        co_return co_await DecodePictureAsync(request);
    }
    // Pixels already (a picture this program copied): only fitted, on a
    // picture thread as a large one takes a while.
    const QImage image = qvariant_cast<QImage>(data->imageData());
    // Without pixels the cast yields a null image, and the fault is still NotAPicture from the
    // start.
    if (image.isNull())
        co_return out;
    out.fault = PictureFault::None;
    out.fullSize = image.size();
    out.format = "image";
    // A picture that needs no scaling is passed on without a thread. Otherwise the lambda may
    // refer to locals, because the coroutine waits here until it is done.
    if (FittedSize(image.size(), box) == image.size())
        out.image = image;
    else
        co_await RunPictureWork([&] { out.image = FittedImage(image, box); });
    co_return out;
}

QList<int> PopupAnswers(int type)
{
    // The low four bits choose the buttons: 35 is 32 + 3, a question icon with Yes, No and Cancel.
    // Values without a case, 0 among them, give OK alone.
    switch (type & 0x0F) {
    case 1: return {1, 2};
    case 2: return {3, 4, 5};
    case 3: return {6, 7, 2};
    case 4: return {6, 7};
    case 5: return {4, 2};
    default: return {1};
    }
}

int PopupMessage(const QString &text, int type, const QString &title)
{
    const QList<int> answers = PopupAnswers(type);
    // A message box needs a QApplication. Without one the first answer is returned at once, so
    // type 1 gives 1.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return answers.first();
    QMessageBox box;
    box.setWindowTitle(title);
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    switch (type & 0xF0) {
    case 16: box.setIcon(QMessageBox::Critical); break;
    case 32: box.setIcon(QMessageBox::Question); break;
    case 48: box.setIcon(QMessageBox::Warning); break;
    case 64: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    for (int a : answers)
        box.addButton(buttonFor(a));
    // Closing the box by its frame or Escape answers Cancel where there is one.
    box.setEscapeButton(box.button(answers.contains(2) ? QMessageBox::Cancel : buttonFor(answers.first())));
    box.exec();
    const QAbstractButton *clicked = box.clickedButton();
    for (int a : answers)
        if (clicked && clicked == box.button(buttonFor(a)))
            return a;
    return answers.contains(2) ? 2 : answers.first();
}
