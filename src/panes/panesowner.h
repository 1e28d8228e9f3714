#pragma once
// The picture and message panes' owner: plugged into the main window's panes
// port, it runs the Text page's own actions and builds the station picture.

#include "mainwindow/ports.h"

#include <memory>

class AppState;
class MainWindow;
class ServerItem;

namespace panes {

class CQGallery;
class MessagePage;
class DropZone;

class PanesOwner : public PanesPort {
public:
    // `server` records what the web space holds (the station link's).
    PanesOwner(AppState &app, MainWindow &window, ServerItem &server);
    ~PanesOwner() override;

    MessagePage *messages() const { return m_messages.get(); }
    DropZone *dropZone() const { return m_dropZone; }

    void showDropTarget() override;
    void placeDropTarget(const QRect &inPicPics) override;
    void hideDropTarget() override;
    CQGallery *gallery() const { return m_gallery.get(); }

    void cmdCQs_Click(int index) override;
    flow::Task<void> BuildStationIdPicture() override;

private:
    AppState &m_app;
    MainWindow &m_window;
    std::unique_ptr<MessagePage> m_messages;
    DropZone *m_dropZone = nullptr; // a child of the picture area
    std::unique_ptr<CQGallery> m_gallery;
};

} // namespace panes
