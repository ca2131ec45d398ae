#include "client/multipart_upload.h"

#include <gtest/gtest.h>

#include <fstream>

#include "client/media_types.h"
#include "testing/temp_dir.h"

namespace tarn::client {
namespace {

std::string drain(MultipartUpload& upload, std::size_t piece) {
  std::string out;
  std::string buffer(piece, '\0');
  while (true) {
    auto n = upload.read(buffer.data(), buffer.size());
    EXPECT_TRUE(n) << n.error().message();
    if (!n || *n == 0) break;
    out.append(buffer.data(), *n);
  }
  return out;
}

TEST(MultipartUpload, FieldsThenTheFileThenTheClosingBoundary) {
  testing::TempDir dir;
  const std::string path = dir.file("cover art.PNG");
  std::ofstream(path, std::ios::binary) << std::string("\x89PNG\r\n\0data", 11);
  json::Object fields{{"platform", "x"}, {"count", 1000000}, {"flags", json::Array{true, nullptr}}, {"note", nullptr}};
  auto upload = MultipartUpload::open(path, "image", fields, "BOUNDARY");
  ASSERT_TRUE(upload) << upload.error().message();
  EXPECT_EQ((*upload)->content_type(), "multipart/form-data; boundary=BOUNDARY");
  const std::string expected = std::string(
                                   "--BOUNDARY\r\n"
                                   "Content-Disposition: form-data; name=count\r\n\r\n"
                                   "1e+06\r\n"
                                   "--BOUNDARY\r\n"
                                   "Content-Disposition: form-data; name=flags\r\n\r\n"
                                   "[true,null]\r\n"
                                   "--BOUNDARY\r\n"
                                   "Content-Disposition: form-data; name=note\r\n\r\n"
                                   "<nil>\r\n"
                                   "--BOUNDARY\r\n"
                                   "Content-Disposition: form-data; name=platform\r\n\r\n"
                                   "x\r\n"
                                   "--BOUNDARY\r\n"
                                   "Content-Disposition: form-data; filename=\"cover art.PNG\"; name=image\r\n"
                                   "Content-Type: image/png\r\n\r\n") +
                               std::string("\x89PNG\r\n\0data", 11) + "\r\n--BOUNDARY--\r\n";
  // Small pieces cross every boundary between the parts.
  EXPECT_EQ(drain(**upload, 3), expected);
}

TEST(MultipartUpload, RandomBoundaryAndUnknownTypes) {
  testing::TempDir dir;
  const std::string path = dir.file("data.bin");
  std::ofstream(path) << "x";
  auto a = MultipartUpload::open(path, "file", {});
  auto b = MultipartUpload::open(path, "file", {});
  ASSERT_TRUE(a && b);
  EXPECT_NE((*a)->content_type(), (*b)->content_type());
  std::string body = drain(**a, 4096);
  EXPECT_NE(body.find("Content-Disposition: form-data; filename=data.bin; name=file\r\n"
                      "Content-Type: application/octet-stream\r\n\r\nx\r\n"),
            std::string::npos)
      << body;
}

TEST(MultipartUpload, FileErrorsComeBeforeAnythingIsSent) {
  testing::TempDir dir;
  auto missing = MultipartUpload::open(dir.file("nope.png"), "file", {});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "open " + dir.file("nope.png") + ": no such file or directory");
  auto directory = MultipartUpload::open(dir.path(), "file", {});
  ASSERT_FALSE(directory);
  EXPECT_EQ(directory.error().message(), "read " + dir.path() + ": is a directory");
}

TEST(FormDataDisposition, QuotesOnlyWhereNeeded) {
  std::string name = "a\"b\\c";
  std::string plain = "photo.png";
  std::string accented = "café.png";
  EXPECT_EQ(form_data_disposition("file", &plain), "form-data; filename=photo.png; name=file");
  EXPECT_EQ(form_data_disposition("file", &name), "form-data; filename=\"a\\\"b\\\\c\"; name=file");
  EXPECT_EQ(form_data_disposition("file", &accented), "form-data; filename*=utf-8''caf%C3%A9.png; name=file");
  EXPECT_EQ(form_data_disposition("my field", nullptr), "form-data; name=\"my field\"");
}

TEST(MediaTypes, ByExtension) {
  EXPECT_EQ(media_type_for("a/b/photo.JPG"), "image/jpeg");
  EXPECT_EQ(media_type_for("clip.mp4"), "video/mp4");
  EXPECT_EQ(media_type_for("notes.txt"), "text/plain; charset=utf-8");
  EXPECT_EQ(media_type_for("report.pdf"), "application/pdf");
  EXPECT_EQ(media_type_for("archive.weird"), "");
  EXPECT_EQ(media_type_for("README"), "");
}

}  // namespace
}  // namespace tarn::client
