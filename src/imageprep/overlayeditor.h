#pragma once
// The overlay editor (Form3): the picture to send on a canvas, decorated with
// up to three picture overlays, one text with its shadow (and twenty saved
// texts in six languages) and a reception-confirmation card. Closing paints
// the decorations into the full-size picture, saves it as the own-call
// picture and hands it to the TX pane and the server.

#include "card.h"
#include "compose.h"
#include "overlayfont.h"
#include "overlayhost.h"
#include "translations.h"

#include <QFont>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <functional>

class AppState;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QTimer;
class PopupMenus;

namespace imageprep {

class OverlayHost;
class OverlayCanvas;
class OverlayBox;
class OverlayTextLabel;
class SavedTextRow;

class Form3 : public QWidget {
    Q_OBJECT
public:
    Form3(AppState &app, OverlayHost &host);
    ~Form3() override;

    // Opens the one editor (creating it on first use) and returns it.
    static Form3 *open(QPointer<Form3> &instance, AppState &app, OverlayHost &host);

    // Replaceable dialogs (tests drive the editor with them).
    std::function<QString(const QString &filter, const QString &folder)> openFileDialog;
    std::function<QString(const QString &filter, const QString &name, const QString &folder)> saveFileDialog;
    std::function<bool(const QColor &initial, QColor *chosen)> colorDialog;
    std::function<bool(const QFont &initial, QFont *chosen)> fontDialog;

    // Menus 11 to 15, registered while the editor exists.
    void mnuOverlaysClick(int index);
    void mnuUndoClick(int index);
    void mnuTextOptionsClick(int index);
    void mnuTranslateOptionsClick(int index, int row);
    void mnuSubTranslateOptionsClick(int index, int row);

    // Menu bar.
    void lblBkgPic_Click();
    void lblOverlays_Click();
    void lblUndo_Click();
    void lblSave_Click();
    void ckMsg_Click();
    // Where the two menus open, in pixels of the client area.
    QPoint overlaysMenuPoint() const;
    QPoint undoMenuPoint() const;

    // Picture overlays (0 last received, 1 mug shot, 2 picture file).
    void AddLastRxOverlay();
    void AddMugShotOverlay();
    void AddPictureOverlay();
    OverlayBox *overlay(int kind) const { return m_boxes[kind]; }
    void overlayMouseDown(int kind, Qt::MouseButtons buttons, QPointF at);
    void overlayMouseMove(int kind, Qt::MouseButtons buttons, QPointF at);

    // Text.
    void ShowTextPanel();
    void PlaceTextShadow();
    void cmdFont_Click();
    void cmdFcolor_Click();
    void cmdShColor_Click();
    void textMouseDown(QPointF screen);
    void textMouseMove(QPointF screen);
    void textMouseUp();
    QPlainTextEdit *txtText = nullptr;
    QSlider *sliShadow = nullptr;

    // Saved texts.
    void cmdTranslate_Click();
    void rowEntered(int row);
    void rowPressed(int row, Qt::MouseButton button);
    void dropOnRow(int row, const QString &text);
    void rowEdited(int row, const QString &text);
    void languageEntered(int j);
    void languageClicked(int j);
    void languagePicked(int j);
    void languageEdited(int j, const QString &text);
    const TranslationTable &translations() const { return m_table; }
    SavedTextRow *row(int r) const { return m_rows.value(r); }
    QLineEdit *languageBox(int j) const { return m_langBoxes.value(j); }
    QWidget *savedTextList() const { return m_picMenu; }
    QWidget *languageList() const { return m_picSubMenu; }
    int textRowHeight() const { return m_rowHeight; }

    // Card.
    void ShowCard();
    void cardMouseDown(Qt::MouseButtons buttons, QPointF at);
    void cardMouseMove(Qt::MouseButtons buttons, QPointF at);
    void cmdQSLbkg_Click();
    void cmdQSLtxt_Click();
    void cmdQSLline_Click();
    OverlayBox *card() const { return m_card; }
    bool cardGuarded() const;

    // What the canvas shows, in picture pixels, and its composition.
    OverlayScene scene() const;
    QImage basePicture() const { return m_base; }
    // The picture an overlay (0 last received, 1 mug shot, 2 picture file) is
    // drawn from, as it was given.
    QImage overlaySource(int kind) const { return m_sources[kind]; }
    QRectF canvasUnits() const { return m_canvasUnits; }   // editor units
    double menuBarHeight() const { return m_menuBarHeight; }
    double canvasScale() const;                            // picture px per screen px
    QLabel *helpLabel() const { return m_lblMsg; }
    QCheckBox *showMessages() const { return m_ckMsg; }
    QString ownCallPicturePath() const;
    PopupMenus *popupMenusFor() const;

protected:
    bool eventFilter(QObject *o, QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void Form_Load();
    bool Form_Unload();
    void LayoutMenuBar();
    void fitCanvas();
    void placeCanvasItems();
    QRect unitRect(const QRectF &units) const;
    double unitX() const;
    double unitY() const;
    void ShowHelpMessage(int kind, double x, double y);
    // The picture chosen in the Open dialog; a null image when the dialog is
    // cancelled, or the file is a video (the host is told `videoRefusal`) or
    // no picture that can be shown. `rememberFolder` makes the chosen folder
    // LastPictureFolder (also when the file is refused).
    flow::Task<QImage> pickPicture(QString videoRefusal, bool rememberFolder);
    // The flows of the menu bar and the overlays menu.
    flow::Task<void> showBase(QString file);
    flow::Task<void> pickBackground();
    flow::Task<void> addLastRx();
    flow::Task<void> addMugShot();
    flow::Task<void> addPicture();
    void addOverlay(int kind, const QImage &picture);
    void redrawBox(int kind);
    void DrawCardPreview();
    void pickCardColour(qint32 *value);
    void applyTextFont();
    void setOverlayText(const QString &text);
    void showText(bool visible);
    void layoutTextPanel();
    void BuildTextList();
    void mSubMenu(int r);
    void webTranslate(const QString &text);
    QColor pickColour(const QColor &initial, bool *ok);
    void layoutColourBar();
    void closeLists();
    void registerMenus(bool on);
    QString lang(int k) const;

    AppState &m_app;
    OverlayHost &m_host;
    ReceptionInfo m_reception;
    QImage m_base;               // picGetSize: the undecorated base picture
    QRectF m_canvasUnits;
    double m_menuBarHeight = 22;
    bool m_unloaded = false;

    QWidget *m_menuBar = nullptr;
    QLabel *m_lblBkgPic = nullptr, *m_lblOverlays = nullptr, *m_lblUndo = nullptr, *m_lblSave = nullptr;
    QCheckBox *m_ckMsg = nullptr;
    OverlayCanvas *m_canvas = nullptr;
    QLabel *m_lblMsg = nullptr;
    OverlayBox *m_boxes[3] = {nullptr, nullptr, nullptr};
    QImage m_sources[3];
    double m_aspect = 0.75;
    QPointF m_dragStart;

    // Text.
    OverlayFontSpec m_font;
    QFont m_textFont;            // pixel size on the screen
    QColor m_textColor, m_shadowColor;
    QString m_text;
    bool m_textVisible = false;
    QPointF m_textPos;           // picture pixels
    double m_blockHeight = 0;    // picture pixels
    OverlayTextLabel *m_textLabel = nullptr;
    bool m_textDragging = false;
    QPointF m_textDragStart;     // screen pixels
    QWidget *m_picText = nullptr;
    QLabel *m_lblEnter = nullptr, *m_lblDrag = nullptr, *m_imgUp = nullptr, *m_imgDn = nullptr;
    QLabel *m_lblRedX = nullptr, *m_lblQ = nullptr;
    QPushButton *m_cmdTranslate = nullptr, *m_cmdFont = nullptr, *m_cmdFcolor = nullptr, *m_cmdShColor = nullptr;

    // Saved texts.
    TranslationTable m_table;
    int m_openEntry = 0;
    int m_rowHeight = 18;
    QWidget *m_picMenu = nullptr, *m_picSubMenu = nullptr;
    QVector<SavedTextRow *> m_rows;
    QVector<QLabel *> m_langNames;
    QVector<QLineEdit *> m_langBoxes;
    bool m_filling = false;

    // Card.
    OverlayBox *m_card = nullptr;
    QWidget *m_picQSLcolors = nullptr;
    QPushButton *m_cmdQSLbkg = nullptr, *m_cmdQSLtxt = nullptr, *m_cmdQSLline = nullptr;
    QLabel *m_lblQSLx = nullptr;
    QTimer *m_timer1 = nullptr;
};

} // namespace imageprep
