#include "clipboard.h"

#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>

namespace {

bool haveGui()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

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
    return clipboard->text() == text;
}

QList<int> PopupAnswers(int type)
{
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
