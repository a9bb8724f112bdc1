// Placeholder until the extractor lands.
namespace extractor {}
