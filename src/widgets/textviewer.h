#pragma once
// A plain, read-only window that shows a text file (UTF-8) in a fixed-width
// font: where the desktop has no program to open a text file, the manual is
// shown here.

#include <QPlainTextEdit>
#include <QString>
#include <QWidget>

class TextViewer : public QWidget {
    Q_OBJECT
public:
    explicit TextViewer(QWidget *parent = nullptr);
    // Loads the file and shows the window in front, titled `title`. A file
    // that cannot be read shows its path and the reason instead.
    void showFile(const QString &path, const QString &title);
    QString text() const { return m_text->toPlainText(); }

private:
    QPlainTextEdit *m_text;
};
