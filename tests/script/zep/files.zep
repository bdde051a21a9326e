; Whole files, loading and saving, and names in the file system.  Error texts
; that come from the system are not shown, only that an error was thrown.

; write and read.
write %a.txt "hello"
probe read %a.txt
probe read/text %a.txt
write/append %a.txt " world"
probe read/text %a.txt
write %a.txt "new"
probe read/text %a.txt
write %latin.txt "caf^(E9)"
probe read %latin.txt
probe read/text %latin.txt
write %wide.txt "^(20AC)"
probe read %wide.txt
write %bytes.bin #{00FF10}
probe read %bytes.bin
write %ctx.txt context [a: 1 b: "x"]
probe read/text %ctx.txt

; /part, /into and /append.
probe read/part %a.txt 2
probe read/part %a.txt 1
probe read/part %a.txt 0
probe read/part %a.txt 100
buf: make binary! 1
probe read/into %a.txt buf
probe read/into %a.txt buf
probe read/append %a.txt buf
probe buf
text: make string! 0
probe read/into %a.txt text
probe try [read/into %a.txt "^(20AC)"]
probe try [read/into %a.txt 5]

; Empty files, load and save.
write %empty.txt ""
probe read %empty.txt
probe load %empty.txt
save %s.zep [1 2 3]
probe read/text %s.zep
probe load %s.zep
probe load "s.zep"
save %s2.zep [a "b" [c]]
probe read/text %s2.zep
save %v.zep "text"
probe read/text %v.zep
probe load %v.zep
write %hash.zep "#!/usr/bin/zephel -s^/print 5"
probe load %hash.zep
write %hash2.zep "#!zephel"
probe block? load %hash2.zep
probe try [load %missing]
probe try [load %.]

; Errors of read and write.
probe try [read 5]
probe try [write 5 "x"]
probe try [write %x.txt 5]
probe try [read %nothing]
probe try [write %no/such/dir.txt "x"]

; Directories.
make-dir %d
make-dir %d
probe dir? %d
probe dir? %d/
probe exists? %d/
probe dir? %a.txt
probe dir? %missing
probe exists? %missing
probe info? %missing
make-dir/all %d/e/f/g
probe dir? %d/e/f/g
make-dir/all %deep/1/2/3/4/5/6/7/8/9/10/11/12/13/14/15/16/17/18/19/20/
probe dir? %deep/1/2/3/4/5/6/7/8/9/10/11/12/13/14/15/16/17/18/19/20
probe error? try [make-dir %a.txt]
probe error? try [make-dir %x/y]

; Listings leave out . and .. only.
make-dir %one
write %one/.x "1"
probe read %one
make-dir %two
write %two/..y "2"
probe read %two/
make-dir %empty
probe read %empty

; info?
probe parse info? %a.txt [set kind word! set size int! date! set name file! set perm coord!]
probe reduce [kind size name perm]
probe parse info? %d/ ['dir int! date! file! coord!]

; rename replaces a file, never a directory; delete removes files.
write %r1.txt "one"
write %r2.txt "two"
rename %r1.txt %r2.txt
probe exists? %r1.txt
probe read/text %r2.txt
probe error? try [rename %r2.txt %d]
probe read/text %r2.txt
probe error? try [rename %missing %r3.txt]
probe exists? %r3.txt
delete %r2.txt
probe exists? %r2.txt
probe error? try [delete %r2.txt]
probe error? try [delete %d]
probe dir? %d

; change-dir and current-dir.
here: current-dir
probe dir? here
probe parse to-string here [some [thru '/']]
write %d/inner.txt "inside"
change-dir %d
probe read/text %inner.txt
change-dir here
probe read/text %a.txt
probe error? try [change-dir %missing]
