/*
 * Creates the gallery, the message actions and the drop zone for whichever parts the window has,
 * and passes the port's calls on to them. A part whose pane or picture area is absent at
 * construction stays null, and calls meant for it do nothing.
 */
#include "panesowner.h"

#include "mainwindow/mainwindow.h"
#include "mainwindow/panes.h"
#include "cqgallery.h"
#include "messagepage.h"
#include "dropzone.h"

namespace panes {

PanesOwner::PanesOwner(AppState &app, MainWindow &window, ServerItem &server) : m_app(app), m_window(window)
{
    if (window.panes().cq73)
        m_gallery = std::make_unique<CQGallery>(app, window, server);
    if (TextPage *text = window.panes().text) {
        m_messages = std::make_unique<MessagePage>(app, text, &window);
        // The page owns the controls; the actions end with this owner.
        m_messages->setParent(nullptr);
    }
    if (window.picPics)
        m_dropZone = new DropZone(window.picPics);
}

void PanesOwner::showDropTarget()
{
    if (m_dropZone) {
        m_dropZone->show();
        m_dropZone->raise();
    }
}

void PanesOwner::placeDropTarget(const QRect &inPicPics)
{
    if (m_dropZone)
        m_dropZone->place(inPicPics);
}

void PanesOwner::hideDropTarget()
{
    if (m_dropZone)
        m_dropZone->hide();
}

// Defaulted here because the header only forward-declares the two held types, and unique_ptr needs
// the complete type to delete its object.
PanesOwner::~PanesOwner() = default;

void PanesOwner::cmdCQs_Click(int index)
{
    if (m_gallery)
        m_gallery->cmdCQs_Click(index);
}

flow::Task<void> PanesOwner::BuildStationIdPicture()
{
    if (m_gallery)
        co_await m_gallery->stationPicture();
}

} // namespace panes
