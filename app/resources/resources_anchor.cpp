// Keeps the resource object library non-empty before any .qrc exists.
namespace { [[maybe_unused]] const int resourcesAnchor = 0; }
