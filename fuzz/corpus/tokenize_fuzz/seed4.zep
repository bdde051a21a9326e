print "a"
quit/return 3
print "b"
