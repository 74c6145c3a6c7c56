#pragma once

#include <QString>

// A Windows-style INI file ("[section]" lines and "key=value" lines) in code page 936.
//
// Every call goes straight to the file: nothing is cached and there is no explicit save,
// so two IniFile objects on one path always agree. Matching follows the Windows profile
// functions: section and key names compare without regard to ASCII case and without the
// blanks around them, the first matching section and the first matching key win, the value
// is the text after the first "=" with surrounding blanks removed (and one pair of
// enclosing double quotes), and lines starting with ";" are comments.
//
// A write creates the file, the section or the key when missing (a new section goes to the
// end of the file, a new key right after the section's last key) and leaves every other
// line byte for byte as it was. Writes go through a temporary file that replaces the old
// one only when complete, so a failed write loses nothing.
class IniFile {
public:
    explicit IniFile(QString path);

    // The value of `key` in `section`, or `def` when the file, the section or the key is
    // missing. A key present with an empty value reads as the empty string.
    QString ReadString(const QString &section, const QString &key, const QString &def = {}) const;

    // Sets `key` in `section` to `value` (text after a line break is dropped, as a value
    // is one line). False when the file cannot be written: it is read-only (no write
    // permission bit, whoever runs the program), its folder refuses a new file, or the
    // disk is full; errorString() then says why, naming the file.
    bool WriteString(const QString &section, const QString &key, const QString &value);

    // Adds the sections and keys that the file at `shippedPath` has and this file lacks,
    // so that a copy made from an older default file learns the keys of a newer one.
    // Nothing this file holds changes: a key it has keeps its value (also an empty
    // one), a key only it has stays, and every line keeps its bytes and its place. A
    // missing key goes after the last key of its section here, with the comment lines
    // that stand right above it in the shipped file; a missing section goes to the end
    // with the whole of its shipped text. A key or section counts as present under the
    // reading rules above (names without regard to case; only the first section of a
    // name and the first key of a name are seen), in both files. When nothing is
    // missing, or the shipped file cannot be read, the file is not written at all.
    // False when a needed write fails, with errorString() saying why; `added` (when
    // given) receives the number of keys added.
    bool AddMissingFrom(const QString &shippedPath, int *added = nullptr);

    QString path() const { return m_path; }
    // Why the last WriteString failed; empty after a successful one.
    QString errorString() const { return m_error; }

private:
    QString m_path;
    QString m_error;
};
