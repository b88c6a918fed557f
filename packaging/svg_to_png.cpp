// Renders the program's SVG icon into a square PNG at build time:
//   fiscora-icon-png <in.svg> <out.png> <size>

#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <cstdio>

// Renders an SVG to a square PNG of the given side. The reader scales while reading, so the vector
// image is drawn at the target size. Exits 2 on bad arguments, including a size that fails to
// parse, since toInt then gives 0. Exits 1 when reading or writing fails.
int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s in.svg out.png size\n", argv[0]);
    return 2;
  }
  const int size = QString::fromLocal8Bit(argv[3]).toInt();
  if (size <= 0) {
    std::fprintf(stderr, "size must be a positive number: %s\n", argv[3]);
    return 2;
  }
  QImageReader reader(QString::fromLocal8Bit(argv[1]), "svg");
  reader.setScaledSize(QSize(size, size));
  const QImage image = reader.read();
  if (image.isNull()) {
    std::fprintf(stderr, "%s: %s\n", argv[1], qPrintable(reader.errorString()));
    return 1;
  }
  if (!image.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
    std::fprintf(stderr, "%s: cannot write\n", argv[2]);
    return 1;
  }
  return 0;
}
