#pragma once
// Python scripts that put EXIF blocks with maker notes behind the SOI of note.jpg in the working
// folder: exiftool copies a note on from there, and a save must keep it readable.
#include <string>

namespace velmora::test {

// A Canon maker note (one entry, its image type).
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

// A Python script that puts an EXIF block with a maker note of Nikon's form ("Nikon\0", its
// version, a TIFF header of its own that its offsets count from) behind the SOI of note.jpg in
// the working folder, followed by a second directory with thumb.jpg as its thumbnail. As some
// cameras write it, the value of the note's last entry (NEFBitDepth, read as "12") lies just past
// the byte count the EXIF directory gives the note; its other values (MakerNoteVersion 2.10,
// Quality "Fine") lie inside it.
inline std::string NikonMakerNoteScript() {
  return R"(import struct
e="<"
def ent(tag,typ,cnt,val): return struct.pack(e+"HHI",tag,typ,cnt)+val
def off(v): return struct.pack(e+"I",v)
th=open("thumb.jpg","rb").read()
ifd0=8; make=ifd0+2+2*12+4; exif=make+6; note=exif+2+2*12+4
q=8+2+3*12+4
n=b"Nikon\0\x02\x10\0\0II*\0"+off(8)+struct.pack(e+"H",3)+ent(1,7,4,b"0210")+ent(4,2,6,off(q))
n+=ent(0x0E22,3,4,off(q+6))+off(0)+b"FINE \0"
tail=struct.pack(e+"4H",12,0,0,0)
ifd1=note+len(n)+len(tail)
t=b"II*\0"+off(ifd0)+struct.pack(e+"H",2)+ent(0x010F,2,6,off(make))+ent(0x8769,4,1,off(exif))
t+=off(ifd1)+b"NIKON\0"+struct.pack(e+"H",2)+ent(0x9000,7,4,b"0230")
t+=ent(0x927C,7,len(n),off(note))+off(0)+n+tail
t+=struct.pack(e+"H",3)+ent(0x0103,3,1,struct.pack(e+"HH",6,0))+ent(0x0201,4,1,off(ifd1+42))
t+=ent(0x0202,4,1,off(len(th)))+off(0)+th
a=b"Exif\0\0"+t
d=open("note.jpg","rb").read()
open("note.jpg","wb").write(d[:2]+b"\xff\xe1"+struct.pack(">H",len(a)+2)+a+d[2:])
)";
}

}  // namespace velmora::test
