#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <sys/mount.h>
#include <sys/resource.h>

// A folder on a full disk. Where mounting is allowed it is a tiny tmpfs filled to the
// brim; elsewhere the disk is full for this process only: the file size limit drops to
// zero, so every write that would grow a file fails (EFBIG in place of ENOSPC). Files
// made before Fill() stay readable either way.
class FullDisk {
public:
    FullDisk() {
        m_mounted = ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0, "size=256k") == 0;
    }
    ~FullDisk() {
        if (m_limited) {
            ::setrlimit(RLIMIT_FSIZE, &m_saved);
            std::signal(SIGXFSZ, m_savedHandler);
        }
        if (m_mounted) {
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
        }
    }
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

    QString path(const QString &name) const { return m_dir.filePath(name); }
    bool isTmpfs() const { return m_mounted; }

    // Takes the rest of the space.
    bool Fill() {
        if (m_mounted) {
            QFile filler(path(QStringLiteral(".filler")));
            if (!filler.open(QIODevice::WriteOnly)) {
                return false;
            }
            const QByteArray block(4096, 'x');
            while (filler.write(block) == block.size() && filler.flush()) {
            }
            // Small writes may still fit in a last partial page: take those too.
            while (filler.write("x", 1) == 1 && filler.flush()) {
            }
            return true;
        }
        if (::getrlimit(RLIMIT_FSIZE, &m_saved) != 0) {
            return false;
        }
        m_savedHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit none = m_saved;
        none.rlim_cur = 0;
        m_limited = ::setrlimit(RLIMIT_FSIZE, &none) == 0;
        return m_limited;
    }

    // The files a save may have left behind, beside the ones named.
    QStringList others(const QStringList &expected) const {
        QStringList names = QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden);
        names.removeAll(QStringLiteral(".filler"));
        for (const QString &name : expected) {
            names.removeAll(name);
        }
        return names;
    }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    bool m_limited = false;
    rlimit m_saved{};
    void (*m_savedHandler)(int) = SIG_DFL;
};
