#include "WholeFile.h"

#include <new>
#include <sys/mman.h>

#include "RegularFile.h"

TWholeFile::TWholeFile(const std::string& path, const std::string& what, uint64_t maxBytes)
{
    try {
        Read(path, what, maxBytes);
    } catch (...) {
        if (m_map) // a constructor that throws gets no destructor
            ::munmap(m_map, m_mapBytes);
        throw;
    }
}

void TWholeFile::Read(const std::string& path, const std::string& what, uint64_t maxBytes)
{
    ReadFileInto(path, what, maxBytes, [this](size_t size) {
        m_size = size;
        if (size == 0)
            return m_data;
        // Room to start at a huge page boundary, which the kernel only fills whole.
        constexpr size_t huge = size_t(2) << 20;
        const size_t bytes = (size + huge - 1) & ~(huge - 1);
        m_mapBytes = bytes + huge;
        m_map = ::mmap(nullptr, m_mapBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m_map == MAP_FAILED) {
            m_map = nullptr;
            throw std::bad_alloc();
        }
        m_data = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(m_map) + huge - 1) & ~uintptr_t(huge - 1));
        ::madvise(m_data, bytes, MADV_HUGEPAGE); // a hint: without huge pages it still works
        return m_data;
    });
}

TWholeFile::~TWholeFile()
{
    if (m_map)
        ::munmap(m_map, m_mapBytes);
}
