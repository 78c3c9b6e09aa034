/*
 * Reads the compiled Windows resource file named by PLOVANI_RES_FILE and checks three of its
 * resources: the icon group and its images, the version block, and the manifest. read_resources
 * walks the file's header-plus-data entries into Resource values. The tests then pick entries by
 * numeric type and look inside their data with small readers that take values in host order or
 * big-endian.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One resource of a compiled .res file, addressed by numeric type and name.
struct Resource {
    std::uint16_t type;
    std::uint16_t name;
    std::uint16_t language;
    std::string data;
};

// Copies four bytes from offset at, in host byte order.
std::uint32_t u32(const std::string& s, size_t at) {
    std::uint32_t v;
    std::memcpy(&v, s.data() + at, 4);
    return v;
}
std::uint32_t big_endian_u32(const std::string& s, size_t at) {
    std::uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) {
        v = (v << 8) | static_cast<unsigned char>(s[at + i]);
    }
    return v;
}
std::uint16_t u16(const std::string& s, size_t at) {
    std::uint16_t v;
    std::memcpy(&v, s.data() + at, 2);
    return v;
}

std::vector<Resource> read_resources() {
    std::ifstream in(PLOVANI_RES_FILE, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    const std::string file = buffer.str();
    std::vector<Resource> out;
    size_t at = 0;
    // Each entry starts with a header of at least 32 bytes, whose first two words are the data
    // size and the header size. The loop stops when fewer than 32 bytes remain.
    while (at + 32 <= file.size()) {
        const std::uint32_t data_size = u32(file, at);
        const std::uint32_t header_size = u32(file, at + 4);
        // Every resource this script makes has a numeric type and name (0xFFFF, id).
        Resource r{u16(file, at + 10), u16(file, at + 14), u16(file, at + 22), {}};
        // The data follows the header. Entries with no data are left out of the result.
        r.data = file.substr(at + header_size, data_size);
        if (data_size != 0) {
            out.push_back(std::move(r));
        }
        // Data is padded up to a multiple of 4, so with a 32-byte header and 5 data bytes, the
        // next entry starts 40 bytes on.
        at += header_size + ((data_size + 3) & ~3u);
    }
    return out;
}

// Widens ASCII to UTF-16LE by adding a zero byte after each character, the form in which the
// version block stores its strings.
std::string utf16(const std::string& ascii) {
    std::string out;
    for (const char c : ascii) {
        out.push_back(c);
        out.push_back('\0');
    }
    return out;
}

constexpr std::uint16_t kIcon = 3, kGroupIcon = 14, kVersion = 16, kManifest = 24;

TEST(WindowsResources, IconGroupHoldsSixPngImagesInOrder) {
    const auto resources = read_resources();
    std::map<std::uint16_t, std::string> icons;
    const Resource* group = nullptr;
    for (const auto& r : resources) {
        if (r.type == kIcon) {
            icons[r.name] = r.data;
        }
        if (r.type == kGroupIcon && r.name == 32512) {
            group = &r;
        }
    }
    ASSERT_NE(group, nullptr);
    // The group's count field at offset 4 must be 6. Its 14-byte entries start at offset 6, so the
    // sixth entry begins at 76.
    ASSERT_EQ(u16(group->data, 4), 6);
    const int sizes[] = {32, 16, 24, 48, 64, 256};
    for (int i = 0; i < 6; ++i) {
        const size_t entry = 6 + 14 * i;
        const int width = static_cast<unsigned char>(group->data[entry]);
        // A width byte of 0 means 256.
        EXPECT_EQ(width == 0 ? 256 : width, sizes[i]) << "image " << i;
        EXPECT_EQ(u16(group->data, entry + 6), 32) << "bits per pixel of image " << i;
        // The entry's id at offset 12 selects the image among the icon resources. A missing id
        // yields an empty image, which fails the checks below.
        const std::string& image = icons[u16(group->data, entry + 12)];
        EXPECT_EQ(image.substr(0, 8), std::string("\x89PNG\r\n\x1A\n", 8)) << "image " << i;
        // A PNG stores its width big-endian at offset 16, inside the IHDR chunk that follows the
        // 8-byte signature.
        EXPECT_EQ(big_endian_u32(image, 16), static_cast<std::uint32_t>(sizes[i]))
            << "PNG width of image " << i;
    }
}

TEST(WindowsResources, VersionBlockNamesTheProduct) {
    for (const auto& r : read_resources()) {
        if (r.type != kVersion) {
            continue;
        }
        EXPECT_EQ(r.name, 1);
        // Finds the fixed-size part of the version block by its signature; the four version words
        // follow at offsets 8 to 20.
        const size_t fixed = r.data.find("\xBD\x04\xEF\xFE");
        ASSERT_NE(fixed, std::string::npos);
        EXPECT_EQ(u32(r.data, fixed + 8), 0x00000001u);  // file version 0.1
        EXPECT_EQ(u32(r.data, fixed + 12), 0x00000000u); // .0.0
        EXPECT_EQ(u32(r.data, fixed + 16), 0x00000001u); // product version 0.1
        EXPECT_EQ(u32(r.data, fixed + 20), 0x00000000u);
        for (const char* text :
             {"000004b0", "CompanyName", "plovani", "FileDescription", "Plovani", "FileVersion",
              "0.1.0", "ProductName", "ProductVersion", "Translation"}) {
            EXPECT_NE(r.data.find(utf16(text)), std::string::npos) << text;
        }
        // Translation: language neutral, code page 1200.
        EXPECT_NE(r.data.find(std::string("\x00\x00\xB0\x04", 4)), std::string::npos);
        // Only the first version resource is checked.
        return;
    }
    FAIL() << "no version block";
}

TEST(WindowsResources, ManifestDependsOnCommonControlsSix) {
    for (const auto& r : read_resources()) {
        if (r.type != kManifest) {
            continue;
        }
        EXPECT_EQ(r.name, 1);
        for (const char* text :
             {"name=\"Microsoft.Windows.Common-Controls\"", "version=\"6.0.0.0\"", "type=\"win32\"",
              "processorArchitecture=\"*\"", "publicKeyToken=\"6595b64144ccf1df\"",
              "language=\"*\""}) {
            EXPECT_NE(r.data.find(text), std::string::npos) << text;
        }
        return;
    }
    FAIL() << "no manifest";
}

} // namespace
