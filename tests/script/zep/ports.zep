; Ports: files and the standard descriptors, read, write and wait.

; Reading a file port: the default size, /part, /into and /append.
write %p.txt "abcdefgh"
p: open %p.txt
probe port? p
probe read p
probe read p
p: open/read %p.txt
probe read/part p 3
probe read/part p 1
probe read/part p 0
buf: make binary! 0
probe read/into p buf
probe read/append p buf
probe buf

; Open modes: /read never empties the file, /write creates, /new empties.
p: open/read/new %p.txt
probe read p
p: open/write %p.txt
write p "XY"
probe read/text %p.txt
p: open/write/new %p.txt
write p "1"
probe read/text %p.txt
p: open %new.txt
write p "abc"
probe read/text %new.txt
p: open/new %new.txt
probe read %new.txt
probe error? try [open/read %missing.txt]
probe exists? %missing.txt

; A port write sends the bytes as stored; other values write nothing.
p: open/new %raw.txt
write p "caf^(E9)"
probe read %raw.txt
write p #{0A0B}
probe read %raw.txt
write p 5
probe read %raw.txt

; The standard descriptors; a collected port leaves them open.
print "before"
write open 1 "through descriptor 1^/"
print "after"
out: open 1
out: none
recycle
print "still open after the port was collected"
probe port? open 0
probe port? open 2
probe port? make port! %p.txt

; wait returns a ready port, or none after the time-out.
probe wait 0.01
probe wait [5 0]
p: open %p.txt
probe port? wait [p 0.5]
probe port? wait p
w: p
probe port? wait [w]

; Errors.
probe try [wait []]
probe try [open 3]
probe try [open -1]
probe try [open "foo"]
probe try [open ""]
probe try [open "nothing://here"]
probe try [open [nothing]]
probe try [open []]
probe try [open [5]]
probe try [open 1.5]
probe try [make port! "x"]
probe try [read/into open %p.txt 5]
