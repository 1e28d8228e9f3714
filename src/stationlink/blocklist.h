#pragma once
// The block list: callsigns whose announcements are not acted on. Kept in
// alphabetical order without regard to case, persisted in Block.txt.

#include <QString>
#include <QStringList>

namespace stationlink {

class BlockList {
public:
    // Adds an entry without its surrounding blanks (duplicates allowed) at its
    // sorted place; a blank entry is not taken.
    void add(const QString &entry);
    // Removes the entry at `index`; false when there is none.
    bool removeAt(int index);
    const QStringList &entries() const { return m_entries; }
    // The one comparison of an entry with a callsign, used by the fetch check
    // and by the masking of on-air rows: the whole callsign, without regard
    // to case or surrounding blanks.
    static bool matches(const QString &entry, const QString &callsign);
    // The fetch check: an entry matches the callsign.
    bool blocks(const QString &callsign) const;

    // Block.txt: one entry per line (CR LF), Windows-1252. An entry holding a
    // comma or a quote is written quoted (quotes doubled) so it reads back whole.
    static QByteArray serialize(const QStringList &entries);
    // Fields separated by line ends or commas; each field without surrounding
    // blanks and quotes is one entry. A quoted field keeps its commas.
    static QStringList parse(const QByteArray &bytes);
    bool load(const QString &path);
    bool save(const QString &path) const;

private:
    QStringList m_entries;
};

// Typing in the block-list box turns letters into capitals.
QChar BlockKeyPress(QChar typed);

} // namespace stationlink
