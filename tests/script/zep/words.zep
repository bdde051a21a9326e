; Word, context and type natives.
set [a b c] [1 2] probe reduce [a b c]
set [a 5 b] 7 probe reduce [a b]
set [a b] [1 x 2] probe reduce [a b]
probe set 'a 5
print a
ctx: make context! [p: 1 q: 2]
set 'ctx/p 10 print ctx/p
print try [set 5 1]
print try [set 'ctx/missing 1]

probe get 'a
probe get ctx
print try [get 5]
probe get 'never-set

print value? 'never-set
print value? 'a
print value? 5
print try [value? unbind 'a]

probe in ctx 'p
print get in ctx 'p
probe in ctx 'missing
print try [in ctx 5]
probe words-of ctx
print get second words-of ctx
probe values-of ctx
probe values-of make hash-map! [k 1 j 2]

print context? binding? 'a
print same? binding? in ctx 'p ctx
f: func [arg /opt] [probe binding? 'arg probe binding? 'opt] f 1
probe binding? unbind 'a
print try [binding? 5]

print [series? "a" series? #{} series? 'a/b series? 1 series? ctx]
print [any-block? [] any-block? 'a/b any-block? first [a/b:] any-block? "a"]
print [any-word? 'a any-word? first [a:] any-word? first [/o] any-word? "a"]
probe type? 5
probe type? type? 5
probe type? "a"
probe type? :print
