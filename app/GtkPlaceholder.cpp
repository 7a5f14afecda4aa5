// Keeps the front-end library non-empty while its first sources are written.
namespace trawlbox {
int GtkFrontEndLinked() { return 1; }
}  // namespace trawlbox
