/*
 * Checks the image group in several steps: reading byte fields as JSON arrays or base64, building
 * an image from raw RGBA, and decoding PNG, ICO, BMP and JPEG data produced here through
 * gdk-pixbuf. It also covers refusing damaged, unknown or oversized input, reading files, and
 * running the commands through a CommandGroup. PNG or BMP headers are rewritten in place to claim
 * sizes their data lacks. The ImageCommands fixture holds handed-off work in a queue, so a test
 * decides when the decoding and its answer happen and can remove the page or the whole group in
 * between.
 */
#include <gtest/gtest.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "call.hpp"
#include "shell/bridge/app_state.hpp"
#include "shell/core/glib_ptr.hpp"
#include "shell/groups/image.hpp"

namespace shell::groups {
namespace {

using nlohmann::json;
using Bytes = std::vector<std::uint8_t>;

// 2 x 2 pixels with every alpha kind: opaque, clear, half.
const Bytes kPixels = {200, 10, 20, 255, 0, 0, 0, 0, 9, 8, 7, 128, 1, 2, 3, 4};

// Builds a side x side pixbuf and saves it in format. Each channel is filled from rgba, read as
// four bytes per pixel and wrapping round its end. With alpha false the fourth byte is skipped, so
// only red, green and blue are used.
Bytes encode(char const* format, Bytes const& rgba = kPixels, int side = 2, bool alpha = true) {
  GObjectPtr<GdkPixbuf> pixbuf = adopt(gdk_pixbuf_new(GDK_COLORSPACE_RGB, alpha ? TRUE : FALSE, 8, side, side));
  int channels = alpha ? 4 : 3;
  auto stride = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(pixbuf.get()));
  guint8* pixels = gdk_pixbuf_get_pixels(pixbuf.get());
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      for (int k = 0; k < channels; ++k) {
        // For a 3 x 3 image, pixel (x 2, y 1) is pixel 5, so channel k reads (20 + k) % 16 = 4 +
        // k, the second pixel of kPixels.
        std::size_t from = static_cast<std::size_t>((y * side + x) * 4 + k) % rgba.size();
        // Rows are addressed by the pixbuf's rowstride, which may be wider than side x channels.
        pixels[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x * channels + k)] = rgba[from];
      }
    }
  }
  gchar* buffer = nullptr;
  gsize size = 0;
  GError* error = nullptr;
  // The GError and the saved buffer go to owners that free them on leaving, after the byte copy
  // below is made.
  EXPECT_TRUE(gdk_pixbuf_save_to_buffer(pixbuf.get(), &buffer, &size, format, &error, nullptr)) << format;
  GErrorPtr failure(error);
  GText saved(buffer);
  return Bytes(reinterpret_cast<std::uint8_t*>(buffer), reinterpret_cast<std::uint8_t*>(buffer) + size);
}

// The CRC-32 stored after each PNG chunk. It starts from all ones, works one bit at a time and is
// inverted at the end.
std::uint32_t crc32(std::uint8_t const* data, std::size_t size) {
  std::uint32_t crc = 0xffffffffu;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // folded in only for a set bit, without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// A PNG whose header claims other dimensions (its data is for 2 x 2).
Bytes with_png_size(Bytes png, std::uint32_t width, std::uint32_t height) {
  auto put = [&png](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) png[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
  };
  // In a PNG, the 8-byte signature and the 4-byte length come before the IHDR type. Width
  // therefore sits at byte 16 and height at 20, both big-endian.
  put(16, width);
  put(20, height);
  // The type plus 13 data bytes span bytes 12 to 28, so the chunk's CRC follows at 29. Rewriting
  // it keeps the chunk's checksum matching, so any refusal must come from the claimed size.
  put(29, crc32(png.data() + 12, 17));  // the IHDR chunk: type and 13 bytes
  return png;
}

// The field `b` of `args`, read for a call of `command`.
Result<Bytes> bytes_of(json const& args, std::size_t limit, std::string_view command = "from_bytes") {
  // The context is built for command, so refusals name it, and limit caps how many bytes are
  // accepted.
  return bytes_field(TestCall(command, args).context(), "b", limit);
}

Result<std::shared_ptr<Image>> new_image(json const& args) { return decode_new_image(TestCall("new", args).context()); }

TEST(ImageArgs, BytesFields) {
  // Every rejected form gets one message. Base64 must use the standard alphabet, be a multiple of
  // four characters long and have padding only at its end. Array entries must be integers from 0
  // to 255.
  struct Case {
    char const* args;
    std::optional<Bytes> expected;
  } const cases[] = {
      {R"({"b":[0,1,255]})", Bytes{0, 1, 255}},
      {R"({"b":[]})", Bytes{}},
      {R"({"b":"AAH/"})", Bytes{0, 1, 255}},
      {R"({"b":"AAE="})", Bytes{0, 1}},
      {R"({"b":"AA=="})", Bytes{0}},
      {R"({"b":""})", Bytes{}},
      {R"({"b":[256]})", std::nullopt},
      {R"({"b":[-1]})", std::nullopt},
      {R"({"b":[1.5]})", std::nullopt},
      {R"({"b":["1"]})", std::nullopt},
      {R"({"b":"AAH"})", std::nullopt},    // not a multiple of four
      {R"({"b":"A=AH"})", std::nullopt},   // padding inside
      {R"({"b":"AA H"})", std::nullopt},
      {R"({"b":"AAH-"})", std::nullopt},   // the URL alphabet is not accepted
      {R"({"b":{}})", std::nullopt},
      {R"({})", std::nullopt},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.args);
    // A limit of 16 stays above every accepted case, so only the form decides.
    auto got = bytes_of(json::parse(c.args), 16);
    if (c.expected) {
      ASSERT_TRUE(got) << got.error().message;
      EXPECT_EQ(*got, *c.expected);
    } else {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error().message,
                "invalid args `b` for command `from_bytes`: expected an array of bytes (0 to 255) or base64 text");
    }
  }
  // Going over the limit has its own message for both forms: three array bytes against a limit of
  // 2, and AAAAAAAA, eight characters for six bytes, against 5. A single A is refused as malformed
  // instead, and the message names the command c as given.
  EXPECT_EQ(bytes_of(json{{"b", json::array({1, 2, 3})}}, 2, "c").error().message, "image data too large");
  EXPECT_EQ(bytes_of(json{{"b", "AAAAAAAA"}}, 5, "c").error().message, "image data too large");
  EXPECT_EQ(bytes_of(json{{"b", "A"}}, 5, "c").error().message,
            "invalid args `b` for command `c`: expected an array of bytes (0 to 255) or base64 text");
}

TEST(ImageArgs, NewImage) {
  // kPixels is 16 bytes, exactly 2 x 2 x 4, and comes back unchanged.
  auto image = new_image(json{{"rgba", kPixels}, {"width", 2}, {"height", 2}});
  ASSERT_TRUE(image);
  EXPECT_EQ(Bytes((*image)->rgba().begin(), (*image)->rgba().end()), kPixels);
  // More bytes than width x height x 4 is refused as too much data; fewer is refused with both
  // counts. A zero side, a side of 16385, a 16384 x 16384 area and sides of 2^31 are all refused
  // as too large. A missing or negative side fails before any size rule.
  struct Bad {
    json args;
    char const* message;
  } const bad[] = {
      {{{"rgba", kPixels}, {"width", 2}, {"height", 1}}, "image data too large"},
      {{{"rgba", Bytes(12)}, {"width", 2}, {"height", 2}}, "rgba holds 12 bytes, but a 2x2 image needs 16"},
      {{{"rgba", Bytes{}}, {"width", 0}, {"height", 0}}, "image too large"},
      {{{"rgba", Bytes{}}, {"width", 16385}, {"height", 1}}, "image too large"},
      {{{"rgba", Bytes{}}, {"width", 16384}, {"height", 16384}}, "image too large"},
      {{{"rgba", Bytes{}}, {"width", 1u << 31}, {"height", 1u << 31}}, "image too large"},
      {{{"rgba", Bytes(4)}, {"width", 1}}, "invalid args `height` for command `new`: expected a non-negative integer"},
      {{{"rgba", Bytes(4)}, {"width", -1}, {"height", 1}},
       "invalid args `width` for command `new`: expected a non-negative integer"},
  };
  for (auto const& b : bad) {
    SCOPED_TRACE(b.args.dump());
    auto got = new_image(b.args);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().message, b.message);
  }
}

TEST(ImageDecoding, Formats) {
  // Lossless formats give the pixels back exactly, alpha straight.
  for (char const* format : {"png", "ico"}) {
    SCOPED_TRACE(format);
    auto image = decode_image(encode(format));
    ASSERT_TRUE(image) << image.error().message;
    EXPECT_EQ((*image)->width(), 2u);
    EXPECT_EQ(Bytes((*image)->rgba().begin(), (*image)->rgba().end()), kPixels);
  }
  // Without alpha every pixel comes out opaque.
  auto bmp = decode_image(encode("bmp", kPixels, 3, false));
  ASSERT_TRUE(bmp) << bmp.error().message;
  EXPECT_EQ((*bmp)->width(), 3u);
  EXPECT_EQ((*bmp)->rgba().size(), 36u);
  // bmp was saved 3 x 3 without alpha, giving 9 pixels x 4 = 36 bytes. Every fourth byte from
  // index 3 is an alpha value and must be 255.
  for (std::size_t i = 3; i < 36; i += 4) EXPECT_EQ((*bmp)->rgba()[i], 255);
  // JPEG is lossy, so only its size is checked.
  auto jpeg = decode_image(encode("jpeg", kPixels, 8, false));
  ASSERT_TRUE(jpeg) << jpeg.error().message;
  EXPECT_EQ((*jpeg)->height(), 8u);
}

TEST(ImageDecoding, Refusals) {
  Bytes png = encode("png");
  // The first 40 bytes hold the 8-byte signature and the whole 25-byte IHDR chunk but cut into
  // what follows. The format is recognised, then decoding fails with the cannot decode png prefix.
  Bytes truncated(png.begin(), png.begin() + 40);
  Bytes svg = {'<', 's', 'v', 'g', '/', '>'};
  // Messages are checked by prefix only, since the text after the colon comes from the loader.
  struct Case {
    char const* what;
    Bytes data;
    char const* prefix;
  } const cases[] = {
      {"empty", {}, "unsupported image format"},
      {"svg text", svg, "unsupported image format"},
      {"truncated", truncated, "cannot decode png: "},
      {"header too large", with_png_size(png, 20000, 20000), "image too large"},
      {"header over the pixel limit", with_png_size(png, 8192, 4096), "image too large"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.what);
    auto got = decode_image(c.data);
    ASSERT_FALSE(got);
    EXPECT_TRUE(got.error().message.starts_with(c.prefix)) << got.error().message;
  }
}

// Peak virtual size of this process, in KiB: memory asked for counts even
// when it is never touched.
long vm_peak_kib() {
  // Reads the VmPeak line. std::stol skips the spaces after the colon and stops at the kB unit.
  // Returns -1 when the line is absent or the file cannot be read.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmPeak:")) return std::stol(line.substr(7));
  }
  return -1;
}

// Writes each value little-endian, as four bytes at the given offset, into a copy of data. Offsets
// must lie at least four bytes inside it.
Bytes little_endian_header(std::initializer_list<std::pair<std::size_t, std::uint32_t>> fields, Bytes data) {
  for (auto [at, v] : fields) {
    for (std::size_t i = 0; i < 4; ++i) data[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
  return data;
}

// A few bytes may claim a huge image or a header gigabytes long: refused
// before the loader asks for that memory.
TEST(ImageDecoding, OversizedHeadersAllocateNothing) {
  // BMP keeps the pixel-data offset at byte 10 and the info-header size at 14. ICO has a 6-byte
  // header followed by 16-byte entries, so the first entry's image offset sits at 6 + 12 = 18,
  // inside these 22 bytes.
  Bytes bmp = encode("bmp", kPixels, 2, false);
  Bytes ico(22, 0);
  ico[2] = 1;  // an icon file of one entry
  ico[4] = 1;
  struct Case {
    char const* what;
    Bytes data;
    char const* prefix;
  } const cases[] = {
      // Within the side limit, over the pixel limit: 1 GiB of RGBA if allocated.
      {"png size", with_png_size(encode("png"), 16384, 16384), "image too large"},
      {"bmp info header size", little_endian_header({{14, 0xb2b2b2b2u}}, bmp), "cannot decode bmp: "},
      {"bmp pixel offset", little_endian_header({{10, 0xc0000000u}}, bmp), "cannot decode bmp: "},
      {"ico image offset", little_endian_header({{18, 0x70000000u}}, ico), "cannot decode ico: "},
  };
  // Each check below runs in a child process. The threadsafe style starts that child afresh, so
  // its peak size reflects only what this decode asks for.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (auto const& c : cases) {
    SCOPED_TRACE(c.what);
    // The child exits 0 only when three things hold: the decode is refused with the expected
    // prefix, the first reading worked, and the peak grew by under 256 x 1024 KiB, that is 256
    // MiB.
    EXPECT_EXIT(
        {
          long before = vm_peak_kib();
          auto got = decode_image(c.data);
          long grown = vm_peak_kib() - before;
          bool refused = !got && got.error().message.starts_with(c.prefix);
          std::exit(refused && before > 0 && grown < 256 * 1024 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
  }
}

TEST(ImageDecoding, Files) {
  // Writes a PNG to a temporary file and reads it back byte for byte. It then deletes the file to
  // check the refusal texts for a missing path and for a directory.
  std::string path = testing::TempDir() + "orv-image-test.png";
  Bytes png = encode("png");
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<char const*>(png.data()), static_cast<std::streamsize>(png.size()));
  }
  auto read = read_image_file(path);
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, png);
  std::remove(path.c_str());
  // The message joins the path and the system's text for the failed open.
  EXPECT_EQ(read_image_file(path).error().message, "cannot open " + path + ": No such file or directory");
  EXPECT_EQ(read_image_file("/").error().message, "not a regular file: /");
}

// The commands as the bridge runs them. Work handed off waits in a queue
// until the test runs it, so a page can go while its image is decoded.
class ImageCommands : public testing::Test {
 protected:
  // One handed-off task: work runs the heavy part, and finish delivers its outcome.
  struct Job {
    std::function<void()> work;
    std::function<void()> finish;
  };
  ImageCommands() {
    // The group's hand-off function only queues the pair, so nothing runs until run_jobs.
    add_image_commands(*group_, [this](std::function<void()> work, std::function<void()> finish) {
      jobs_.push_back({std::move(work), std::move(finish)});
    });
  }

  // The answer of the call, once every job it handed off has run; absent
  // when it gave none.
  std::optional<CallAnswer> call(std::string_view command, json args, std::string_view webview = "main") {
    // Shares state_ with every other call, so rids made by one call can be read by the next.
    TestCall call(command, std::move(args), state_, webview);
    // A command with a synchronous handler is answered at once, its error turned into a refused
    // answer carrying the message. Otherwise the asynchronous handler is started and the queue
    // drained, and the answer stays empty if nothing was delivered.
    if (group_->find(command) != nullptr) {
      auto result = call.run(*group_);
      return result ? CallAnswer{true, *result} : CallAnswer{false, result.error().message};
    }
    std::optional<CallAnswer> answer;
    call.start(*group_, answer);
    run_jobs();
    return answer;
  }

  void run_jobs() {
    // Taking the queue first leaves jobs_ empty while running. A job that queues more work does
    // not disturb this loop, and that work waits for the next drain.
    for (Job& job : std::exchange(jobs_, {})) {
      job.work();
      job.finish();
    }
  }

  bridge::AppState state_;
  // Held through a pointer so a test can destroy the group while its queued work still waits.
  std::unique_ptr<bridge::CommandGroup> group_ = std::make_unique<bridge::CommandGroup>("image");
  std::vector<Job> jobs_;
};

TEST_F(ImageCommands, MakeReadAndRefuse) {
  auto made = call("new", {{"rgba", kPixels}, {"width", 2}, {"height", 2}});
  // from_bytes reads its data from the field named bytes, and the answer is the new image's rid.
  auto decoded = call("from_bytes", {{"bytes", encode("png")}});
  ASSERT_TRUE(made && made->fulfilled);
  ASSERT_TRUE(decoded);
  ASSERT_TRUE(decoded->fulfilled) << decoded->value;
  for (json const& rid : {made->value, decoded->value}) {
    // Both the made and the decoded image report 2 x 2 and give kPixels back.
    EXPECT_EQ(call("size", {{"rid", rid}})->value, (json{{"width", 2}, {"height", 2}}));
    EXPECT_EQ(call("rgba", {{"rid", rid}})->value, json(kPixels));
  }
  // The same rid asked for from another web view is not found.
  EXPECT_EQ(call("rgba", {{"rid", made->value}}, "other")->value,
            "resource " + std::to_string(made->value.get<std::uint64_t>()) + " not found");

  struct Bad {
    char const* command;
    json args;
    std::string message;
  } const bad[] = {
      {"from_bytes", {{"bytes", "A"}},
       "invalid args `bytes` for command `from_bytes`: expected an array of bytes (0 to 255) or base64 text"},
      {"from_bytes", {{"bytes", Bytes{1, 2, 3}}}, "unsupported image format"},
      {"from_path", {{"path", ""}}, "invalid args `path` for command `from_path`: expected a file path"},
      {"from_path", {{"path", "/nonexistent/orv.png"}},
       "cannot open /nonexistent/orv.png: No such file or directory"},
      {"rgba", json::object(), "invalid args `rid` for command `rgba`: expected a non-negative integer"},
      {"size", {{"rid", "1"}}, "invalid args `rid` for command `size`: expected a non-negative integer"},
  };
  // Every row must produce an answer and be refused, whether its handler is synchronous or
  // asynchronous.
  for (auto const& b : bad) {
    SCOPED_TRACE(b.command);
    auto answer = call(b.command, b.args);
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->fulfilled);
    EXPECT_EQ(answer->value, b.message);
  }
}

TEST_F(ImageCommands, WorkThatOutlivesItsPage) {
  std::optional<CallAnswer> answer;
  auto start = [&] {
    // Each start begins one decode from main and leaves it queued.
    TestCall("from_bytes", {{"bytes", encode("png")}}, state_).start(*group_, answer);
    ASSERT_EQ(jobs_.size(), 1u);
  };
  // The page went while its image was decoded: refused, and nothing kept.
  start();
  // The page goes before the queued decode runs. The answer is then a refusal, and the decoded
  // image is never added to the table.
  state_.page_gone("main");
  run_jobs();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->value, "the page that asked is gone");
  EXPECT_EQ(state_.resources.size(), 0u);
  // The commands went (the application ends): the work finishes unanswered.
  answer.reset();
  start();
  // With the group destroyed before its work runs, the job still runs to its end but no answer is
  // delivered.
  group_.reset();
  run_jobs();
  EXPECT_FALSE(answer);
}

}  // namespace
}  // namespace shell::groups
