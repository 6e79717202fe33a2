#pragma once
// A Python script that puts an EXIF block with a Canon maker note (one entry, its image type)
// behind the SOI of note.jpg in the working folder: exiftool copies the note on from there, and
// a save must keep it readable.
#include <string>

namespace velmora::test {

// `motorola`: the block in big-endian order, else little-endian; `imageType`: the note's text.
inline std::string CanonMakerNoteScript(bool motorola, const std::string& imageType) {
  const std::string order = motorola ? R"(e=">"; mark=b"MM")" : R"(e="<"; mark=b"II")";
  return "import struct\n" + order + "\nv=b\"" + imageType + R"(\0"; note=64
t=mark+struct.pack(e+"HI",42,8)+struct.pack(e+"H",2)+struct.pack(e+"HHII",0x010F,2,6,38)
t+=struct.pack(e+"HHII",0x8769,4,1,44)+struct.pack(e+"I",0)+b"Canon\0"+struct.pack(e+"H",1)
t+=struct.pack(e+"HHII",0x927C,7,18+len(v),note)+struct.pack(e+"I",0)+b"\0\0"+struct.pack(e+"H",1)
t+=struct.pack(e+"HHII",6,2,len(v),note+18)+struct.pack(e+"I",0)+v
a=b"Exif\0\0"+t
d=open("note.jpg","rb").read()
open("note.jpg","wb").write(d[:2]+b"\xff\xe1"+struct.pack(">H",len(a)+2)+a+d[2:])
)";
}

}  // namespace velmora::test
