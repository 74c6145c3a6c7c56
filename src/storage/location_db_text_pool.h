#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <vector>

// One shared QString per distinct text while the location table is read: province, city
// and card texts repeat across hundreds of thousands of rows, so each is decoded and
// stored once and every row shares it. Keyed by the raw bytes (FNV-1a, open addressing),
// which is far cheaper per row than decoding and hashing a QString.
class LocationTextPool {
public:
    LocationTextPool() : m_slots(1024) {}

    template <typename Decode> QString intern(QByteArrayView bytes, Decode decode) {
        if (bytes.isEmpty()) {
            return {};
        }
        quint64 hash = 1469598103934665603ULL;
        for (char c : bytes) {
            hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
        }
        if (2 * (m_count + 1) > m_slots.size()) {
            Grow();
        }
        const size_t mask = m_slots.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            Slot &slot = m_slots[i];
            if (!slot.used) {
                slot = {hash, bytes.toByteArray(), decode(bytes), true};
                ++m_count;
                return slot.text;
            }
            if (slot.hash == hash && QByteArrayView(slot.bytes) == bytes) {
                return slot.text;
            }
        }
    }

private:
    struct Slot {
        quint64 hash = 0;
        QByteArray bytes;
        QString text;
        bool used = false;
    };

    void Grow() {
        std::vector<Slot> old(m_slots.size() * 2);
        old.swap(m_slots);
        const size_t mask = m_slots.size() - 1;
        for (Slot &slot : old) {
            if (slot.used) {
                size_t i = slot.hash & mask;
                while (m_slots[i].used) {
                    i = (i + 1) & mask;
                }
                m_slots[i] = std::move(slot);
            }
        }
    }

    std::vector<Slot> m_slots;
    size_t m_count = 0;
};
