print "start"
print 1 2
undefined-thing
