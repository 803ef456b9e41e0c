#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// A failed check names itself and aborts, which the fuzzer reports as a crash with its input.
#define FUZZ_CHECK(condition, ...)                                                                 \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "check failed: %s: ", #condition);                                \
            std::fprintf(stderr, __VA_ARGS__);                                                     \
            std::fputc('\n', stderr);                                                              \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

// Reads a fuzzer's input front to back; past its end every read gives zeros.
class InputCursor
{
public:
    InputCursor(const uint8_t *data, size_t size) : data(data), size(size) {}

    bool atEnd() const { return offset >= size; }
    uint8_t byte() { return offset < size ? data[offset++] : 0; }
    qint32 integer()
    {
        quint32 value = 0;
        for (int shift = 0; shift < 32; shift += 8)
            value |= quint32(byte()) << shift;
        return qint32(value);
    }
    QByteArray bytes(int count)
    {
        QByteArray result;
        while (count-- > 0 && !atEnd())
            result.append(char(byte()));
        return result;
    }
    QByteArray rest() { return bytes(int(size - offset)); }

private:
    const uint8_t *data;
    size_t size;
    size_t offset = 0;
};
