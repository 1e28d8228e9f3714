#pragma once
// The picture and message panes' owner: plugged into the main window's panes
// port, it runs the Text page's own actions and builds the station picture.

#include "mainwindow/ports.h"

#include <memory>

class AppState;
class MainWindow;

namespace panes {

class MessagePage;
class DropZone;

class PanesOwner : public PanesPort {
public:
    PanesOwner(AppState &app, MainWindow &window);
    ~PanesOwner() override;

    MessagePage *messages() const { return m_messages.get(); }
    DropZone *dropZone() const { return m_dropZone; }

    void showDropTarget() override;
    void placeDropTarget(const QRect &inPicPics) override;
    void hideDropTarget() override;

private:
    AppState &m_app;
    MainWindow &m_window;
    std::unique_ptr<MessagePage> m_messages;
    DropZone *m_dropZone = nullptr; // a child of the picture area
};

} // namespace panes
